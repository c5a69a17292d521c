#include "config/config_reader.h"

#include <cstring>
#include <new>

#include "foundation/computer_name.h"
#include "config/config_messages.h"
#include "config/file_writers.h"
#include "config/line_reader.h"
#include "foundation/base_path.h"
#include "foundation/message_sink.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

namespace {

bool HasRoomForOneMore(TextList& list) {
    return list.Capacity() > list.Count() || list.Grow() != 0;
}

Text* NewText(const char* cstr) {
    Text* text = new (std::nothrow) Text;
    if (text != nullptr && !text->Assign(cstr)) {
        delete text;
        return nullptr;
    }
    return text;
}

}  // namespace

FILE* ConfigReader::OpenFile(const char* fileName) {
    FILE* file = platform_.files.OpenReadFile(fileName, nullptr);
    if (file == nullptr) ReportMessage(sink_, MessageKind::kReader, 0, kFileOpenError, fileName);
    return file;
}

int ConfigReader::Load(const char* fileName) {
    char defaultName[kLongPathSize];
    if (fileName == nullptr) {
        DefaultConfigPath(platform_.files, defaultName);
        fileName = defaultName;
    }
    refusalCode_ = 0;
    fileDigest_[0] = '\0';
    FILE* file = OpenFile(fileName);
    if (file == nullptr) return 0;
    const bool readable = MayBeRead(file, fileName);
    if (readable) {
        DefineComputerName();
        if (settings_ && settings_->lines) {
            ReadSourceLines(*settings_->lines);
        } else {
            ReadLines(file);
        }
    }
    std::fclose(file);
    return readable ? 1 : 0;
}

// Who may write the file, and whether it is text at all, are known before any of it is read.
bool ConfigReader::MayBeRead(FILE* file, const char* fileName) {
    if (!WritersAllowed(file, fileName)) return false;
    if (settings_ && settings_->lines) {
        if (settings_->lines->Begin(file, platform_.encoding)) return true;
    } else {
        LineReader lines(file, platform_.encoding);
        if (lines.IsText()) {
            std::memcpy(fileDigest_, lines.Digest(), sizeof fileDigest_);
            std::rewind(file);
            return true;
        }
    }
    ReportMessage(sink_, MessageKind::kReader, 0, kNotTextError, fileName);
    refusalCode_ = InvalidDataErrorCode();
    return false;
}

// Each line is read one line before it is processed, and the index slot that
// its key or #define name will probe is fetched meanwhile: in a large index
// nearly every lookup misses the caches, and this hides most of that wait.
void ConfigReader::ReadLines(FILE* file) {
    ConditionStack stack;
    LineReader lines(file, platform_.encoding);
    line_ = 0;
    char line[2][kLineSize];
    LineFlags flags[2];
    int current = 0;
    bool more = lines.Next(line[current], kLineSize, &flags[current]);
    while (more) {
        const int next = 1 - current;
        const bool nextRead = lines.Next(line[next], kLineSize, &flags[next]);
        if (nextRead) PrefetchIndexSlot(line[next]);
        ++line_;
        ProcessReadLine(line[current], flags[current], stack);
        current = next;
        more = nextRead;
    }
    ReportOpenLevels(stack);
}

void ConfigReader::ReadSourceLines(LineSource& source) {
    ConditionStack stack;
    line_ = 0;
    int number = 0;
    const char* text = nullptr;
    LineFlags flags;
    while (source.Next(&number, &text, &flags)) {
        line_ = number;
        ProcessReadLine(text, flags, stack);
    }
    ReportOpenLevels(stack);
}

void ConfigReader::ProcessReadLine(const char* line, const LineFlags& flags, ConditionStack& stack) {
    const bool skipping = stack.Skipping();
    if (flags.cut) {
        RefuseCutLine(line, stack);
    } else if (flags.unconvertible) {
        RefuseUnconvertibleLine(line, stack);
    } else {
        ProcessLine(line, stack);
    }
    if (settings_ && settings_->lineNotes) settings_->lineNotes->Processed(line_, stack.Depth(), skipping);
}

// Reads the line as ProcessLine will, as far as the name it looks up; the
// guess has no effect but on speed.
void ConfigReader::PrefetchIndexSlot(const char* line) const {
    const char* p = SkipBlanks(line, '\0');
    if (*p == '#') {
        PrefetchDefinedName(p + 1);
        return;
    }
    if (*p == '+' || (p[0] == '/' && p[1] == '/')) return;
    char key[kKeySize];
    ReadToken(p, key, kKeySize, '=');
    keyIndex_.Prefetch(key);
}

// None of the line is read. A directive cut off still keeps the levels in
// step: an #if opens its level refused, so that its block is skipped rather
// than read on every computer; an #elif or #else ends its branch, the rest of
// the level refused; an #endif closes its level.
void ConfigReader::RefuseCutLine(const char* line, ConditionStack& stack) {
    const char* shown = SkipBlanks(line, '\0');
    char start[kCutLineShown + 1];
    std::strncpy(start, shown, kCutLineShown);
    start[kCutLineShown] = '\0';
    ReportMessage(sink_, MessageKind::kReader, line_, kLineTooLongError, start);
    RefuseConditionOf(shown, stack);
}

void ConfigReader::RefuseUnconvertibleLine(const char* line, ConditionStack& stack) {
    const char* shown = SkipBlanks(line, '\0');
    char text[kLineSize];
    std::snprintf(text, sizeof text, "%s", shown);
    text[std::strcspn(text, "\n")] = '\0';
    ReportMessage(sink_, MessageKind::kReader, line_, kUnconvertibleLineError, text);
    RefuseConditionOf(shown, stack);
}

// The word is read as any directive's is: after blanks, and in any case.
void ConfigReader::RefuseConditionOf(const char* line, ConditionStack& stack) {
    if (*line != '#') return;
    const DirectiveWord word = ReadDirective(line + 1).word;
    if (word == DirectiveWord::kElif || word == DirectiveWord::kElse) {
        stack.SetRefused();
    } else if (word == DirectiveWord::kEndif) {
        stack.Pop();
    } else if (OpensLevel(word)) {
        if (stack.PushRefused()) openLines_[stack.Depth()] = line_;
    }
}

void ConfigReader::ReportOpenLevels(const ConditionStack& stack) {
    for (int32_t depth = 1; depth <= stack.Depth(); ++depth) {
        ReportMessage(sink_, MessageKind::kReader, openLines_[depth], kUnclosedConditionError, openLines_[depth]);
    }
}

void ConfigReader::ReportControlInQuotes(const char* line) {
    char text[kLineSize];
    std::snprintf(text, sizeof text, "%s", line);
    text[std::strcspn(text, "\n")] = '\0';
    ReportMessage(sink_, MessageKind::kReader, line_, kControlInQuotesError, text);
}

void ConfigReader::ProcessLine(const char* line, ConditionStack& stack) {
    const char* p = SkipBlanks(line, '\0');
    if (*p == '\0' || *p == '\n') return;
    if (p[0] == '/' && p[1] == '/') return;
    if (*p == '#') {
        // Directives count even inside skipped lines: they open and close the levels.
        if (!ProcessDirective(p + 1, stack)) ReportMessage(sink_, MessageKind::kReader, line_, kIniParseError, p);
        return;
    }
    if (stack.Skipping()) {
        if (settings_ && settings_->skippedEntries) NoteEntryLine(p, settings_->skippedEntries);
        return;
    }

    char key[kKeySize];
    bool controlInQuotes = false;
    const char* afterKey = SkipBlanks(ReadQuotedToken(p, key, kKeySize, '=', &controlInQuotes), '\0');
    if (!controlInQuotes && *afterKey != '=') return;
    char value[kValueSize];
    const char* afterValue = afterKey;
    if (!controlInQuotes) {
        afterValue = ReadQuotedToken(SkipBlanks(afterKey + 1, '\0'), value, kValueReadSize, '\0', &controlInQuotes);
    }
    // A quoted stretch cut at a tab would hand on part of a command.
    if (controlInQuotes) {
        ReportControlInQuotes(p);
        return;
    }
    NoteDroppedText(afterValue);
    ExpandReferences(key, value, kValueSize);
    NoteUnresolvedReferences(value);
    if (settings_ && settings_->readEntries && !settings_->readEntries->Add(key, line_)) outOfMemory_ = true;
    OnEntry(key, value);
}

// The key of a skipped key=value line, with its line.
void ConfigReader::NoteEntryLine(const char* line, TextList* entries) {
    char key[kKeySize];
    const char* afterKey = SkipBlanks(ReadToken(line, key, kKeySize, '='), '\0');
    if (*afterKey == '=' && !entries->Add(key, line_)) outOfMemory_ = true;
}

// What the value's reading stopped before is dropped: a check says so. A
// comment after the value ("// ...") is taken as one.
void ConfigReader::NoteDroppedText(const char* afterValue) {
    const char* rest = SkipBlanks(afterValue, '\0');
    if (*rest == '\0' || *rest == '\n' || (rest[0] == '/' && rest[1] == '/')) return;
    char dropped[kLineSize];
    std::snprintf(dropped, sizeof dropped, "%s", rest);
    dropped[std::strcspn(dropped, "\n")] = '\0';
    ReportMessage(sink_, MessageKind::kCheckWarning, line_, kDroppedTextWarning, dropped);
}

void ConfigReader::StoreEntry(const char* key, const char* value) {
    if (key[0] == '+') {
        AppendEntry(key + 1, value);
        return;
    }
    const int entry = keyIndex_.Find(keys_, key);
    if (entry < 0) {
        AppendEntry(key, value);
    } else if (values_.SetText(entry, value)) {
        entryLines_.Set(entry, line_);
    } else {
        outOfMemory_ = true;
    }
}

// Both lists gain an entry, or neither does, so key i always belongs to value i.
void ConfigReader::AppendEntry(const char* key, const char* value) {
    Text* keyText = NewText(key);
    Text* valueText = NewText(value);
    if (keyText == nullptr || valueText == nullptr || !HasRoomForOneMore(keys_) ||
        !HasRoomForOneMore(values_) || !entryLines_.Reserve(keys_.Count() + 1)) {
        delete keyText;
        delete valueText;
        outOfMemory_ = true;
        return;
    }
    keys_.Push(keyText, 0);
    values_.Push(valueText, 0);
    entryLines_.Set(keys_.Count() - 1, line_);
    keyIndex_.Note(keys_, keys_.Count() - 1);
}

void ConfigReader::AddDefinedName(const char* name) {
    if (!definedNames_.Add(name, 0)) {
        outOfMemory_ = true;
        return;
    }
    definedIndex_.Note(definedNames_, definedNames_.Count() - 1);
}

void ConfigReader::DefineComputerName() {
    char name[kComputerNameSize];
    if (settings_ && settings_->computerName) {
        ShapeComputerName(settings_->computerName, name, sizeof name);
    } else if (!OwnComputerName(platform_.files, name, sizeof name)) {
        return;
    }
    if (name[0] == '\0') return;
    for (int i = 0; i < definedNames_.Count(); ++i) {
        if (definedNames_.At(i).Equals(name)) return;
    }
    AddDefinedName(name);
}

bool ConfigReader::WritersAllowed(FILE* file, const char* fileName) {
    const char* standIn = settings_ ? settings_->writersDirectory : nullptr;
    const WritersVerdict verdict = JudgeWriters(platform_.access, file, fileName, standIn);
    if (verdict.warning) ReportMessage(sink_, MessageKind::kReaderWarning, 0, kFileAccessWarning, fileName, verdict.warning);
    if (!verdict.refusal) return true;
    ReportMessage(sink_, MessageKind::kReader, 0, kFileAccessError, fileName, verdict.refusal);
    refusalCode_ = AccessDeniedErrorCode();
    return false;
}

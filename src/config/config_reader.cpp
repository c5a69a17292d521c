#include "config/config_reader.h"

#include <cstring>
#include <new>

#include "config/computer_name.h"
#include "config/config_messages.h"
#include "config/line_reader.h"
#include "foundation/base_path.h"
#include "foundation/message_sink.h"
#include "platform/file_system.h"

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
    FILE* file = CurrentFileSystem().OpenReadFile(fileName, nullptr);
    if (file == nullptr) ReportMessage(sink_, MessageKind::kReader, 0, kFileOpenError, fileName);
    return file;
}

int ConfigReader::Load(const char* fileName) {
    char defaultName[kPathSize];
    if (fileName == nullptr) {
        DefaultConfigPath(defaultName);
        fileName = defaultName;
    }
    FILE* file = OpenFile(fileName);
    if (file == nullptr) return 0;
    DefineComputerName();
    ReadLines(file);
    std::fclose(file);
    return 1;
}

// Each line is read one line before it is processed, and the index slot that
// its key or #define name will probe is fetched meanwhile: in a large index
// nearly every lookup misses the caches, and this hides most of that wait.
void ConfigReader::ReadLines(FILE* file) {
    ConditionStack stack;
    LineReader lines(file);
    line_ = 0;
    char line[2][kLineSize];
    bool cut[2] = {false, false};
    int current = 0;
    bool more = lines.Next(line[current], kLineSize, &cut[current]);
    while (more) {
        const int next = 1 - current;
        const bool nextRead = lines.Next(line[next], kLineSize, &cut[next]);
        if (nextRead) PrefetchIndexSlot(line[next]);
        ++line_;
        if (cut[current]) ReportCutLine(line[current]);
        ProcessLine(line[current], stack);
        current = next;
        more = nextRead;
    }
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

void ConfigReader::ReportCutLine(const char* line) {
    char start[kCutLineShown + 1];
    std::strncpy(start, line, kCutLineShown);
    start[kCutLineShown] = '\0';
    ReportMessage(sink_, MessageKind::kReader, line_, kLineTooLongError, start);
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
    if (stack.Skipping()) return;

    char key[kKeySize];
    const char* afterKey = SkipBlanks(ReadToken(p, key, kKeySize, '='), '\0');
    if (*afterKey != '=') return;
    char value[kValueSize];
    ReadToken(SkipBlanks(afterKey + 1, '\0'), value, kValueReadSize, '\0');
    ExpandReferences(key, value, kValueSize);
    OnEntry(key, value);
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
    } else if (!CurrentFileSystem().ComputerName(name, sizeof name, nullptr)) {
        return;
    }
    if (name[0] == '\0') return;
    for (int i = 0; i < definedNames_.Count(); ++i) {
        if (definedNames_.At(i).Equals(name)) return;
    }
    AddDefinedName(name);
}

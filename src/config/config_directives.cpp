// The conditional directives: #if, #elif, #else, #endif and #define.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/condition_expression.h"
#include "config/config_messages.h"
#include "config/config_reader.h"
#include "foundation/message_sink.h"

namespace {

bool IsWord(const char* word, const char* expected) {
    return std::strcmp(word, expected) == 0;
}

void ToUpperCase(char* text) {
    for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Adds name to list (when there is one) unless it is empty or listed already.
void NoteName(TextList* list, const char* name) {
    if (!list || name[0] == '\0') return;
    for (int i = 0; i < list->Count(); ++i) {
        if (list->At(i).Equals(name)) return;
    }
    list->Add(name, 0);
}

// The words that open a level: all but "elif".
bool OpensLevel(const char* word) {
    return !IsWord(word, "elif");
}

// The reader's defined names, and the settings' list of the names tested.
class ReaderNames : public ConditionNames {
public:
    ReaderNames(const ConfigReader& reader, const LoadSettings* settings, int line)
        : reader_(reader), settings_(settings), line_(line) {}
    bool IsDefined(const char* name) const override { return reader_.IsDefined(name); }
    void NoteTested(const char* name) override {
        if (!settings_) return;
        NoteName(settings_->testedNames, name);
        if (settings_->lineNotes) settings_->lineNotes->Tested(line_, name);
    }

private:
    const ConfigReader& reader_;
    const LoadSettings* settings_;
    int line_;
};

// The form of a condition word, false for any other word.
bool ConditionFormOf(const char* word, ConditionForm* form) {
    if (IsWord(word, "if") || IsWord(word, "elif")) {
        *form = ConditionForm::kExpression;
    } else if (IsWord(word, "ifdef")) {
        *form = ConditionForm::kDefined;
    } else if (IsWord(word, "ifndef")) {
        *form = ConditionForm::kNotDefined;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Compared ignoring case, through the index rather than name by name.
bool ConfigReader::IsDefined(const char* name) const {
    return definedIndex_.Find(definedNames_, name) >= 0;
}

void ConfigReader::PrefetchDefinedName(const char* text) const {
    char word[kWordSize];
    const char* rest = ReadToken(text, word, kWordSize, '\0');
    if (!IsWord(word, "define")) return;
    char name[kWordSize];
    ReadToken(SkipBlanks(rest, '\0'), name, kWordSize, '\0');
    definedIndex_.Prefetch(name);
}

bool ConfigReader::ProcessDirective(const char* text, ConditionStack& stack) {
    char word[kWordSize];
    const char* rest = ReadToken(text, word, kWordSize, '\0');
    ConditionForm form;
    if (ConditionFormOf(word, &form)) return ProcessCondition(text, rest, OpensLevel(word), form, stack);
    if (IsWord(word, "else")) return stack.Set(stack.IsTaken());
    if (IsWord(word, "endif")) return stack.Pop();
    if (IsWord(word, "define")) {
        char name[kWordSize];
        ReadToken(SkipBlanks(rest, '\0'), name, kWordSize, '\0');
        if (!stack.Skipping()) AddDefinedName(name);
        if (settings_) {
            ToUpperCase(name);
            NoteName(settings_->introducedNames, name);
            if (settings_->lineNotes && name[0] != '\0') settings_->lineNotes->Introduced(line_, name);
        }
        return true;
    }
    return false;
}

// An opened level remembers its line, so that a file ending inside it can name it.
bool ConfigReader::ProcessCondition(const char* text, const char* rest, bool opens, ConditionForm form,
                                    ConditionStack& stack) {
    ReaderNames names(*this, settings_, line_);
    bool holds = false;
    const bool read = ReadCondition(rest, form, names, &holds);
    if (read && settings_ && settings_->lineNotes) settings_->lineNotes->Evaluated(line_, holds);
    bool placed;
    if (opens) {
        placed = read ? stack.Push(!holds) : stack.PushRefused();
        if (placed && stack.Depth() <= ConditionStack::kMaxDepth) openLines_[stack.Depth()] = line_;
    } else {
        placed = read ? stack.Set(!holds) : stack.SetRefused();
    }
    if (placed && !read) ReportRefusedCondition(text);
    return placed;
}

void ConfigReader::ReportRefusedCondition(const char* text) {
    char line[kLineSize];
    std::snprintf(line, sizeof line, "%s", text);
    line[std::strcspn(line, "\n")] = '\0';
    ReportMessage(sink_, MessageKind::kReader, line_, kConditionError, line);
}

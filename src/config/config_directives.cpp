// The conditional directives: #if, #elif, #else, #endif and #define.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/condition_expression.h"
#include "config/config_messages.h"
#include "config/config_reader.h"
#include "config/directive_word.h"
#include "foundation/message_sink.h"

namespace {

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

ConditionForm ConditionFormOf(DirectiveWord word) {
    if (word == DirectiveWord::kIfdef) return ConditionForm::kDefined;
    if (word == DirectiveWord::kIfndef) return ConditionForm::kNotDefined;
    return ConditionForm::kExpression;
}

// A directive's line as its messages show it: from after its '#', without its line feed.
struct ShownDirective {
    explicit ShownDirective(const char* text) {
        std::snprintf(line, sizeof line, "%s", text);
        line[std::strcspn(line, "\n")] = '\0';
    }
    char line[kLineSize];
};

// Nothing but blanks, or a comment, up to the end of the line.
bool EndsLine(const char* rest) {
    const char* p = ConfigReader::SkipBlanks(rest, '\0');
    return *p == '\0' || *p == '\n' || (p[0] == '/' && p[1] == '/');
}

}  // namespace

// Compared ignoring case, through the index rather than name by name.
bool ConfigReader::IsDefined(const char* name) const {
    return definedIndex_.Find(definedNames_, name) >= 0;
}

// Only a #define has a name to fetch: any other word is passed over at its first letter.
void ConfigReader::PrefetchDefinedName(const char* text) const {
    const char first = *SkipBlanks(text, '\0');
    if (first != 'd' && first != 'D') return;
    const Directive directive = ReadDirective(text);
    if (directive.word != DirectiveWord::kDefine) return;
    char name[kWordSize];
    ReadToken(SkipBlanks(directive.rest, '\0'), name, kWordSize, '\0');
    definedIndex_.Prefetch(name);
}

// A known word in another case is refused as a condition that does not read:
// its block is skipped, and its #endif, in any case, closes it.
bool ConfigReader::ProcessDirective(const char* text, ConditionStack& stack) {
    const Directive directive = ReadDirective(text);
    switch (directive.word) {
        case DirectiveWord::kIf:
        case DirectiveWord::kIfdef:
        case DirectiveWord::kIfndef:
        case DirectiveWord::kElif:
            return ProcessCondition(text, directive, stack);
        case DirectiveWord::kElse:
            return ProcessElse(text, directive, stack);
        case DirectiveWord::kEndif:
            return ProcessEndif(text, directive, stack);
        case DirectiveWord::kDefine:
            return ProcessDefine(text, directive, stack);
        case DirectiveWord::kUnknown:
            break;
    }
    return false;
}

// An opened level remembers its line, so that a file ending inside it can name it.
bool ConfigReader::ProcessCondition(const char* text, const Directive& directive, ConditionStack& stack) {
    const bool opens = OpensLevel(directive.word);
    if (!opens && stack.HasElse()) return RefuseAfterElse(text, stack);
    ReaderNames names(*this, settings_, line_);
    bool holds = false;
    const bool read =
        directive.exactCase && ReadCondition(directive.rest, ConditionFormOf(directive.word), names, &holds);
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

// An #else with text after it is refused like a condition: its branch is skipped.
bool ConfigReader::ProcessElse(const char* text, const Directive& directive, ConditionStack& stack) {
    if (stack.HasElse()) return RefuseAfterElse(text, stack);
    const bool read = directive.exactCase && EndsLine(directive.rest);
    if (!(read ? stack.Set(stack.IsTaken()) : stack.SetRefused())) return false;
    stack.NoteElse();
    if (stack.HasElse()) elseLines_[stack.Depth()] = line_;
    if (!read) ReportRefusedCondition(text);
    return true;
}

// A refused #endif still closes its level.
bool ConfigReader::ProcessEndif(const char* text, const Directive& directive, ConditionStack& stack) {
    if (!stack.Pop()) return false;
    if (!directive.exactCase || !EndsLine(directive.rest)) ReportRefusedCondition(text);
    return true;
}

bool ConfigReader::ProcessDefine(const char* text, const Directive& directive, ConditionStack& stack) {
    if (!directive.exactCase) {
        ReportRefusedCondition(text);
        return true;
    }
    char name[kWordSize];
    ReadToken(SkipBlanks(directive.rest, '\0'), name, kWordSize, '\0');
    if (!stack.Skipping()) AddDefinedName(name);
    if (settings_) {
        ToUpperCase(name);
        NoteName(settings_->introducedNames, name);
        if (settings_->lineNotes && name[0] != '\0') settings_->lineNotes->Introduced(line_, name);
    }
    return true;
}

// An #elif or a second #else after the level's #else: the level has no branch
// left for it, and the rest of the level is skipped.
bool ConfigReader::RefuseAfterElse(const char* text, ConditionStack& stack) {
    ReportMessage(sink_, MessageKind::kReader, line_, kBranchAfterElseError, ShownDirective(text).line,
                  elseLines_[stack.Depth()]);
    return stack.SetRefused();
}

void ConfigReader::ReportRefusedCondition(const char* text) {
    ReportMessage(sink_, MessageKind::kReader, line_, kConditionError, ShownDirective(text).line);
}

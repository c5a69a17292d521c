// The conditional directives: #if, #elif, #else, #endif and #define.
#include <cctype>
#include <cstring>

#include "config/config_messages.h"
#include "config/config_reader.h"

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

}  // namespace

// Compared ignoring case, through the index rather than name by name.
bool ConfigReader::IsDefined(const char* name) const {
    return definedIndex_.Find(definedNames_, name) >= 0;
}

// Whether the lines after "#if expression" or "#elif expression" are skipped.
// rest is where the expression's reading stopped (at the '(' of defined(NAME)).
bool ConfigReader::ConditionSkips(const char* expression, const char* rest) const {
    if (IsWord(expression, "1")) return false;
    bool skip = true;
    const char* namePart = expression;
    if (expression[0] == '!') {
        skip = false;
        ++namePart;
    }
    if (IsWord(namePart, "defined")) {
        char name[kWordSize];
        ReadToken(SkipBlanks(rest, '('), name, kWordSize, ')');
        ToUpperCase(name);
        if (settings_) NoteName(settings_->testedNames, name);
        if (IsDefined(name)) skip = !skip;
    }
    return skip;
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
    const bool opens = IsWord(word, "if");
    if (opens || IsWord(word, "elif")) {
        char expression[kWordSize];
        rest = ReadToken(SkipBlanks(rest, '\0'), expression, kWordSize, '(');
        const bool skip = ConditionSkips(expression, rest);
        return opens ? stack.Push(skip) : stack.Set(skip);
    }
    if (IsWord(word, "else")) return stack.Set(stack.IsTaken());
    if (IsWord(word, "endif")) return stack.Pop();
    if (IsWord(word, "define")) {
        char name[kWordSize];
        ReadToken(SkipBlanks(rest, '\0'), name, kWordSize, '\0');
        if (!stack.Skipping()) AddDefinedName(name);
        if (settings_) {
            ToUpperCase(name);
            NoteName(settings_->introducedNames, name);
        }
        return true;
    }
    return false;
}

#include "config/condition_expression.h"

#include <cctype>
#include <cstring>

#include "foundation/limits.h"

namespace {

constexpr char kDefinedWord[] = "defined";
constexpr int kDefinedLength = static_cast<int>(sizeof kDefinedWord) - 1;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Names stop at blanks, control characters and the characters of the grammar.
bool IsNameCharacter(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7f && std::strchr("()!&|/\"", c) == nullptr;
}

// One reading of a condition: with noting off it only tells whether the text
// reads; with noting on it also hands every name to the caller.
class ConditionParser {
public:
    ConditionParser(const char* text, ConditionNames& names, bool noting)
        : p_(text), names_(names), noting_(noting) {}

    bool ReadWhole(ConditionForm form, bool* holds) {
        bool read = form == ConditionForm::kExpression ? ReadAny(holds) : ReadNamed(form, holds);
        return read && AtEnd();
    }

private:
    void SkipBlanks() {
        while (IsBlank(*p_)) ++p_;
    }

    // The end of the line, or a comment that runs to it.
    bool AtEnd() {
        SkipBlanks();
        return *p_ == '\0' || *p_ == '\n' || (p_[0] == '/' && p_[1] == '/');
    }

    bool Take(const char* symbol) {
        SkipBlanks();
        const size_t length = std::strlen(symbol);
        if (std::strncmp(p_, symbol, length) != 0) return false;
        p_ += length;
        return true;
    }

    bool ReadAny(bool* holds) {
        if (!ReadAll(holds)) return false;
        while (Take("||")) {
            bool next = false;
            if (!ReadAll(&next)) return false;
            *holds = *holds || next;
        }
        return true;
    }

    bool ReadAll(bool* holds) {
        if (!ReadTerm(holds)) return false;
        while (Take("&&")) {
            bool next = false;
            if (!ReadTerm(&next)) return false;
            *holds = *holds && next;
        }
        return true;
    }

    bool ReadTerm(bool* holds) {
        SkipBlanks();
        if ((*p_ == '0' || *p_ == '1') && !IsNameCharacter(p_[1])) {
            *holds = *p_ == '1';
            ++p_;
            return true;
        }
        const bool negated = Take("!");
        SkipBlanks();
        if (std::strncmp(p_, kDefinedWord, kDefinedLength) != 0 || IsNameCharacter(p_[kDefinedLength])) {
            return false;
        }
        p_ += kDefinedLength;
        bool defined = false;
        if (Take("(")) {
            if (!ReadName(&defined) || !Take(")")) return false;
        } else if (!ReadName(&defined)) {
            return false;
        }
        *holds = defined != negated;
        return true;
    }

    bool ReadNamed(ConditionForm form, bool* holds) {
        bool defined = false;
        if (!ReadName(&defined)) return false;
        *holds = form == ConditionForm::kDefined ? defined : !defined;
        return true;
    }

    // A name of 1 to kWordSize - 1 characters, upper-cased.
    bool ReadName(bool* defined) {
        SkipBlanks();
        char name[kWordSize];
        int length = 0;
        for (; IsNameCharacter(*p_); ++p_) {
            if (length == kWordSize - 1) return false;
            name[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p_)));
        }
        if (length == 0) return false;
        name[length] = '\0';
        *defined = names_.IsDefined(name);
        if (noting_) names_.NoteTested(name);
        return true;
    }

    const char* p_;
    ConditionNames& names_;
    bool noting_;
};

}  // namespace

// Read once to see that the whole text reads, then again to note its names: a
// refused line notes none.
bool ReadCondition(const char* text, ConditionForm form, ConditionNames& names, bool* holds) {
    if (!ConditionParser(text, names, false).ReadWhole(form, holds)) return false;
    return ConditionParser(text, names, true).ReadWhole(form, holds);
}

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

// One reading of a condition: it evaluates as it goes, and keeps the names
// it met so that they are noted only once the whole text has read.
class ConditionParser {
public:
    ConditionParser(const char* text, ConditionNames& names) : p_(text), names_(names) {}

    bool ReadWhole(ConditionForm form, bool* holds) {
        bool read = form == ConditionForm::kExpression ? ReadAny(holds) : ReadNamed(form, holds);
        return read && AtEnd();
    }

    // Notes the names met, in order: those kept, then, past the room for them,
    // those of a reading that only notes.
    void NoteNames(const char* text) {
        for (int i = 0; i < keptCount_; ++i) names_.NoteTested(kept_[i]);
        if (!overflow_) return;
        ConditionParser rest(text, names_);
        rest.noteFrom_ = kMaxKeptNames;
        bool holds = false;
        rest.ReadWhole(ConditionForm::kExpression, &holds);
    }

private:
    static constexpr int kMaxKeptNames = 16;

    void SkipBlanks() {
        while (IsBlank(*p_)) ++p_;
    }

    // The end of the line, or a comment that runs to it.
    bool AtEnd() {
        SkipBlanks();
        return *p_ == '\0' || *p_ == '\n' || (p_[0] == '/' && p_[1] == '/');
    }

    // A symbol of one or two characters.
    bool Take(char first, char second = '\0') {
        SkipBlanks();
        if (p_[0] != first || (second != '\0' && p_[1] != second)) return false;
        p_ += second != '\0' ? 2 : 1;
        return true;
    }

    bool ReadAny(bool* holds) {
        if (!ReadAll(holds)) return false;
        while (Take('|', '|')) {
            bool next = false;
            if (!ReadAll(&next)) return false;
            *holds = *holds || next;
        }
        return true;
    }

    bool ReadAll(bool* holds) {
        if (!ReadTerm(holds)) return false;
        while (Take('&', '&')) {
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
        const bool negated = Take('!');
        SkipBlanks();
        if (std::strncmp(p_, kDefinedWord, kDefinedLength) != 0 || IsNameCharacter(p_[kDefinedLength])) {
            return false;
        }
        p_ += kDefinedLength;
        bool defined = false;
        if (Take('(')) {
            if (!ReadName(&defined) || !Take(')')) return false;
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
        Keep(name);
        *defined = noteFrom_ < 0 && names_.IsDefined(name);
        return true;
    }

    void Keep(const char* name) {
        const int index = met_++;
        if (noteFrom_ >= 0) {
            if (index >= noteFrom_) names_.NoteTested(name);
            return;
        }
        if (keptCount_ == kMaxKeptNames) {
            overflow_ = true;
            return;
        }
        std::memcpy(kept_[keptCount_++], name, std::strlen(name) + 1);
    }

    const char* p_;
    ConditionNames& names_;
    char kept_[kMaxKeptNames][kWordSize];
    int keptCount_ = 0;
    int met_ = 0;
    bool overflow_ = false;
    // A reading that only notes: the names from this one on (-1: evaluating).
    int noteFrom_ = -1;
};

}  // namespace

bool ReadCondition(const char* text, ConditionForm form, ConditionNames& names, bool* holds) {
    ConditionParser parser(text, names);
    if (!parser.ReadWhole(form, holds)) return false;
    parser.NoteNames(text);
    return true;
}

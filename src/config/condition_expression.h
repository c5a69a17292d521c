// The condition of an #if or #elif, and the name of an #ifdef or #ifndef, read
// whole or not at all.
//
//   condition := all ( "||" all )*
//   all       := term ( "&&" term )*
//   term      := "1" | "0" | [ "!" ] "defined" ( "(" NAME ")" | NAME )
//
// "&&" binds closer than "||"; blanks may stand between any two parts. The line
// may end in a "//" comment.
#pragma once

enum class ConditionForm {
    kExpression,  // #if, #elif
    kDefined,     // #ifdef NAME
    kNotDefined,  // #ifndef NAME
};

// What a condition asks of the names; names arrive upper-cased.
class ConditionNames {
public:
    virtual bool IsDefined(const char* name) const = 0;
    // Every name of a condition that reads to its end, once per mention.
    virtual void NoteTested(const char* name) = 0;

protected:
    ~ConditionNames() = default;
};

// Reads text, the rest of the line after the directive word. true, with *holds
// set, when it reads to its end; false when it cannot (nothing is noted then).
bool ReadCondition(const char* text, ConditionForm form, ConditionNames& names, bool* holds);

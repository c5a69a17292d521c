// The word of a directive: the text after its '#'. Blanks may stand between the
// '#' and the word, as in C. A known word written in another case is told apart
// from an unknown one, so that it is refused rather than passed over.
#pragma once

enum class DirectiveWord {
    kIf,
    kIfdef,
    kIfndef,
    kElif,
    kElse,
    kEndif,
    kDefine,
    kUnknown,
};

struct Directive {
    DirectiveWord word = DirectiveWord::kUnknown;
    // The word is written as the language spells it, in lower case.
    bool exactCase = false;
    // Where the reading of the word stopped: the rest of the line.
    const char* rest = nullptr;
};

Directive ReadDirective(const char* text);

// The #if words: they open a level.
bool OpensLevel(DirectiveWord word);

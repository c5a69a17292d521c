#include "config/directive_word.h"

#include <cstring>

#include "config/config_reader.h"
#include "foundation/ascii.h"
#include "foundation/limits.h"

namespace {

struct KnownWord {
    const char* spelling;
    DirectiveWord word;
};

constexpr KnownWord kKnownWords[] = {
    {"if", DirectiveWord::kIf},       {"ifdef", DirectiveWord::kIfdef}, {"ifndef", DirectiveWord::kIfndef},
    {"elif", DirectiveWord::kElif},   {"else", DirectiveWord::kElse},   {"endif", DirectiveWord::kEndif},
    {"define", DirectiveWord::kDefine},
};

}  // namespace

Directive ReadDirective(const char* text) {
    char word[kWordSize];
    Directive directive;
    directive.rest = ConfigReader::ReadToken(ConfigReader::SkipBlanks(text, '\0'), word, kWordSize, '\0');
    for (const KnownWord& known : kKnownWords) {
        if (!EqualsIgnoringCase(word, known.spelling)) continue;
        directive.word = known.word;
        directive.exactCase = std::strcmp(word, known.spelling) == 0;
        break;
    }
    return directive;
}

bool OpensLevel(DirectiveWord word) {
    return word == DirectiveWord::kIf || word == DirectiveWord::kIfdef || word == DirectiveWord::kIfndef;
}

#include "config/directive_word.h"

#include <cstring>

#include "config/config_reader.h"
#include "foundation/limits.h"

namespace {

// Every directive line is read for its word, twice (see PrefetchIndexSlot), so the
// known words are held in blocks of a fixed size, zero-padded, that compare at once.
constexpr int kWordBlock = 8;

struct KnownWord {
    char spelling[kWordBlock];
    DirectiveWord word;
};

constexpr KnownWord kKnownWords[] = {
    {"if", DirectiveWord::kIf},     {"ifdef", DirectiveWord::kIfdef}, {"ifndef", DirectiveWord::kIfndef},
    {"elif", DirectiveWord::kElif}, {"else", DirectiveWord::kElse},   {"endif", DirectiveWord::kEndif},
    {"define", DirectiveWord::kDefine},
};

// The word in lower case, zero-padded, when it is shorter than a block; *folded
// tells whether any letter was upper case.
bool FoldShortWord(const char* word, char (&block)[kWordBlock], bool* folded) {
    std::memset(block, 0, sizeof block);
    *folded = false;
    for (int n = 0; word[n] != '\0'; ++n) {
        if (n == kWordBlock - 1) return false;
        const char c = word[n];
        const bool upper = c >= 'A' && c <= 'Z';
        block[n] = upper ? static_cast<char>(c - 'A' + 'a') : c;
        *folded = *folded || upper;
    }
    return true;
}

// A comment right after the word ends it, as in C: "#else// all others" is an
// #else, never an unknown word whose line would be passed over.
void EndWordAtComment(const char* start, char* word, Directive* directive) {
    char* comment = std::strstr(word, "//");
    if (comment == nullptr || comment == word || std::memchr(word, '"', comment - word) != nullptr) return;
    *comment = '\0';
    directive->rest = start + (comment - word);
}

}  // namespace

Directive ReadDirective(const char* text) {
    char word[kWordSize];
    Directive directive;
    const char* start = ConfigReader::SkipBlanks(text, '\0');
    directive.rest = ConfigReader::ReadToken(start, word, kWordSize, '\0');
    EndWordAtComment(start, word, &directive);
    char block[kWordBlock];
    bool folded = false;
    if (!FoldShortWord(word, block, &folded)) return directive;
    for (const KnownWord& known : kKnownWords) {
        if (std::memcmp(block, known.spelling, sizeof block) != 0) continue;
        directive.word = known.word;
        directive.exactCase = !folded;
        break;
    }
    return directive;
}

bool OpensLevel(DirectiveWord word) {
    return word == DirectiveWord::kIf || word == DirectiveWord::kIfdef || word == DirectiveWord::kIfndef;
}

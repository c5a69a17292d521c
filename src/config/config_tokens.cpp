// The two scanning routines every line of the configuration goes through.
#include "config/config_reader.h"

#include "foundation/ascii.h"
#include "foundation/control_mask.h"

namespace {

constexpr char kQuote = '"';
constexpr char kBackslash = '\\';

// Every control character ends a token, inside quotes as well as outside;
// bytes from 0x80 up are ordinary characters.
bool EndsToken(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kC1LeadByte = 0xc2;

// DEL, or a C1 control character where the system's texts are UTF-8: control
// characters the log masks, which end no token but have no place inside quotes.
bool IsControlAboveC0(const char* p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c != kDelete && c != kC1LeadByte) return false;
    return ControlCharacterBytes(p, c == kC1LeadByte && TextsHoldUtf8Controls()) > 0;
}

}  // namespace

const char* ConfigReader::ReadToken(const char* source, char* destination, int size, char stop) {
    return ReadQuotedToken(source, destination, size, stop, nullptr);
}

// The line's own end (or the text's) is no character inside the quotes. Asked
// about control characters inside quotes, it stops at DEL and the C1 ones too.
const char* ConfigReader::ReadQuotedToken(const char* source, char* destination, int size, char stop,
                                          bool* controlInQuotes) {
    const char* p = source;
    int copied = 0;
    bool quoted = false;
    while (!EndsToken(*p)) {
        char c = *p;
        if (quoted) {
            if (controlInQuotes && IsControlAboveC0(p)) break;
            if (c == kQuote) {
                quoted = false;
                ++p;
                continue;
            }
            if (c == kBackslash && p[1] == kQuote) ++p;
            c = *p;
        } else if (c == kQuote) {
            quoted = true;
            ++p;
            continue;
        } else if (c == ' ' || c == stop) {
            break;
        }
        if (copied < size - 1) destination[copied++] = c;
        ++p;
    }
    if (size > 0) destination[copied] = '\0';
    if (controlInQuotes && quoted && *p != '\0' && *p != '\n') *controlInQuotes = true;
    return p;
}

const char* ConfigReader::SkipBlanks(const char* text, char extra) {
    while (IsBlank(*text) || (extra != '\0' && *text == extra)) ++text;
    return text;
}

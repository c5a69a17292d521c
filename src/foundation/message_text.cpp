#include "foundation/message_text.h"

#include <cstdio>

#include "foundation/foundation_texts.h"

namespace {

// Control characters from files and system texts never reach the log raw; tab and
// the line feeds that end messages (and parsed lines) stay.
void MaskControlCharacters(char* text) {
    for (; *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        bool control = c < 0x20 || c == 0x7f;
        if (control && c != '\t' && c != '\n') *text = kMaskedControlCharacter;
    }
}

}  // namespace

void FormatMessageText(char (&text)[kLogMessageSize], const char* format, va_list arguments) {
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    if (length < 0) text[0] = '\0';
    if (length >= kLogMessageSize) text[kLogMessageSize - 2] = '\n';
    MaskControlCharacters(text);
}

#include "foundation/error_text.h"

#include <cstdio>
#include <cstring>

#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "platform/error_texts.h"

namespace {
// From the end backwards, every CR and LF up to the first other character.
void StripTrailingLineBreaks(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = '\0';
}
}  // namespace

char* SystemErrorText(ErrorTexts& texts, uint32_t code, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    if (!texts.ErrorText(code, buffer, size)) buffer[0] = '\0';
    buffer[size - 1] = '\0';
    StripTrailingLineBreaks(buffer);
    return buffer;
}

char* LastErrorText(ErrorTexts& texts, uint32_t code, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = '\0';
    char text[kErrorTextSize];
    if (!texts.ErrorText(code, text, sizeof text)) return buffer;
    text[sizeof text - 1] = '\0';
    // The room is reckoned on the text as the system gave it, line break included.
    if (static_cast<size_t>(size) < std::strlen(text) + kLastErrorRoom) return buffer;
    StripTrailingLineBreaks(text);  // only what is there: a text without one keeps every character
    std::snprintf(buffer, static_cast<size_t>(size), kLastErrorFormat, text, static_cast<unsigned>(code));
    return buffer;
}

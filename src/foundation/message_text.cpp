/*
 * Formats a message, then repairs a cut ending, then masks the final text in place.
 */
#include "foundation/message_text.h"

#include <cstdio>

#include "foundation/control_mask.h"

void FormatMessageText(char (&text)[kLogMessageSize], const char* format, va_list arguments) {
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    if (length < 0) text[0] = '\0';
    // vsnprintf returns the uncut length: from 512 up, index 511 holds the zero and index 510
    // becomes the line feed.
    if (length >= kLogMessageSize) text[kLogMessageSize - 2] = '\n';
    MaskControlCharacters(text, ControlMask::kKeepLineFeeds);
}

// The one routine that gives a message its logged form.
#pragma once

#include <cstdarg>

#include "foundation/format.h"
#include "foundation/limits.h"

// Formats into text: at most kLogMessageSize - 1 characters, a message cut to fit
// still ending with its line feed; control characters other than tab and line
// feed show as kMaskedControlCharacter (the C1 ones too where texts are UTF-8:
// MaskControlCharacters). "" when the format fails.
void FormatMessageText(char (&text)[kLogMessageSize], const char* format, va_list arguments) MORVANE_PRINTF(2, 0);

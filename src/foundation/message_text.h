// The one routine that gives a message its logged form.
#pragma once

#include <cstdarg>

#include "foundation/format.h"
#include "foundation/limits.h"

// Formats into text: at most kLogMessageSize - 1 characters. A message too long
// loses the middle of its longest %s text that another conversion follows (a path
// before its reason) to kCutMark; any other is cut at its end, still ending with
// its line feed; control characters other than tab and line
// feed show as kMaskedControlCharacter (the C1 ones too where texts are UTF-8:
// MaskControlCharacters). "" when the format fails.
void FormatMessageText(char (&text)[kLogMessageSize], const char* format, va_list arguments) MORVANE_PRINTF(2, 0);

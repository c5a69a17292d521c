// JSON (RFC 8259) pieces for a machine's reading of what the program shows: a string
// in double quotes with its double quotes and backslashes escaped, and every control
// character (below 0x20) as \u00XX. A string is always valid UTF-8: its well-formed
// UTF-8 sequences stand as they are, and every other byte of 0x80 and above (a text
// in a Windows ANSI code page) is escaped as \u00XX, the character of that byte in
// Latin-1.
#pragma once

#include <cstdint>

#include "foundation/text.h"

bool AppendJsonString(Text* out, const char* value);
bool AppendJsonNumber(Text* out, int64_t value);
// thousandths of a number as a decimal fraction with three digits after the point
// ("12.345", "0.007"), by integer arithmetic alone.
bool AppendJsonThousandths(Text* out, int64_t thousandths);
// "name": before a member's value (the caller writes the commas between members).
bool AppendJsonName(Text* out, const char* name);

// JSON (RFC 8259) pieces for a machine's reading of what the program shows: a string
// in double quotes with its double quotes and backslashes escaped, and every control
// character (below 0x20) as \u00XX.
#pragma once

#include <cstdint>

#include "foundation/text.h"

bool AppendJsonString(Text* out, const char* value);
bool AppendJsonNumber(Text* out, int64_t value);
// "name": before a member's value (the caller writes the commas between members).
bool AppendJsonName(Text* out, const char* name);

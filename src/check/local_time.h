// Wall-clock seconds as people read them.
#pragma once

#include <cstdint>

// "2026-12-20 16:40:00" in the computer's local time; "?" when the time has no such form.
char* FormatLocalTime(int64_t seconds, char* buffer, int size);
// "2026-12-20T15:40:00Z": the same time in UTC, ISO 8601; "?" when it has no such form.
char* FormatUtcTime(int64_t seconds, char* buffer, int size);

// Numbers at the start of configuration values, read without overflow.
#pragma once

#include <cstdint>

// The decimal number at the start of text by atoi's rules (leading blanks, one
// sign, digits up to the first non-digit, none gives 0), held within
// +/-kLeadingNumberLimit instead of overflowing.
int64_t LeadingNumber(const char* text);

// value limited to what a signed 32-bit number holds.
int32_t ClampToInt32(int64_t value);

// Far beyond every accepted count, and small enough that a count times the
// largest unit still fits 64 bits.
constexpr int64_t kLeadingNumberLimit = 1000000000000;  // 10^12

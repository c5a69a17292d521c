/*
 * Reads a decimal number from the start of a text and narrows 64-bit values to 32 bits, limiting
 * at the bounds instead of wrapping.
 */
#include "scheduler/leading_number.h"

#include <cstdint>

namespace {

// The characters atoi skips before a number.
bool IsLeadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int64_t LeadingNumber(const char* text) {
    while (IsLeadingBlank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    int64_t magnitude = 0;
    for (; IsDigit(*text); ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        // Limiting after each digit keeps the next product near 10^13, far inside 64 bits, however
        // many digits follow.
        if (magnitude > kLeadingNumberLimit) magnitude = kLeadingNumberLimit;
    }
    return negative ? -magnitude : magnitude;
}

int32_t ClampToInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

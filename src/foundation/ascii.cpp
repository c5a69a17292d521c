#include "foundation/ascii.h"

#include <cstring>

bool EqualsIgnoringCase(const char* left, const char* right) {
    for (;; ++left, ++right) {
        if (AsciiUpper(*left) != AsciiUpper(*right)) return false;
        if (*left == '\0') return true;
    }
}

bool EndsWithIgnoringCase(const char* text, const char* end) {
    size_t length = std::strlen(text);
    size_t endLength = std::strlen(end);
    return length >= endLength && EqualsIgnoringCase(text + length - endLength, end);
}

/*
 * Compares both strings in step, so a shorter one differs at its terminator.
 */
#include "foundation/ascii.h"

bool EqualsIgnoringCase(const char* left, const char* right) {
    for (;; ++left, ++right) {
        if (AsciiUpper(*left) != AsciiUpper(*right)) return false;
        if (*left == '\0') return true;
    }
}

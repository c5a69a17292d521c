/*
 * Hands out the test's executable path, or fails when it does not fit with its terminator.
 */
#include "support/relocated_platform.h"

bool RelocatedPlatform::ExecutablePath(char* buffer, int size) {
    if (static_cast<int>(executable_.size()) >= size) return false;
    executable_.copy(buffer, executable_.size());
    buffer[executable_.size()] = '\0';
    return true;
}

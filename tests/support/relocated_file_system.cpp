/*
 * Answers the executable's path from the test's string instead of the system's.
 */
#include "support/relocated_file_system.h"

#include "platform/error_codes.h"

bool RelocatedFileSystem::ExecutablePath(char* buffer, int size, uint32_t* error) {
    // Equality fails too, as the terminator needs a byte: 10 characters need size 11.
    if (static_cast<int>(executable_.size()) >= size) {
        SetError(error, NameTooLongErrorCode());
        return false;
    }
    executable_.copy(buffer, executable_.size());
    buffer[executable_.size()] = '\0';
    return true;
}

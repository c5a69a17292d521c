// Error codes that portable code sets itself, in the numbering of the system this build runs on.
#pragma once

#include <cstdint>

// The code of a call that did not fail.
constexpr uint32_t kNoError = 0;

// A file name or command line longer than the system (or our own buffer) allows.
uint32_t NameTooLongErrorCode();
// Memory ran out where the system gives no code of its own.
uint32_t OutOfMemoryErrorCode();
// A call failed and left no code of the system's.
uint32_t GeneralFailureErrorCode();
// A file, registry key or other named object that is not there.
uint32_t NotFoundErrorCode();
// The service host's answer when the process was not started by the service manager
// (someone typed the program's name): no failure of the service's.
uint32_t NotStartedByServiceManagerErrorCode();
// Data that is not what it must be: a configuration file that is no text file.
uint32_t InvalidDataErrorCode();
// Access refused: a configuration file that others than its owner may write.
uint32_t AccessDeniedErrorCode();

// Gives code to a caller that asked for it: error may be null.
inline void SetError(uint32_t* error, uint32_t code) {
    if (error) *error = code;
}

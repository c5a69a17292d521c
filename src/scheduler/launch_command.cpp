/*
 * Starts a command line from a local copy; one too long for the buffer fails before any process is
 * created, with *started already reset.
 */
#include "scheduler/launch_command.h"

#include <cstring>

#include "foundation/limits.h"
#include "platform/error_codes.h"

namespace {

// Process creation may write into the command line, so it gets a copy.
bool CopyCommandLine(const char* commandLine, char* buffer, size_t size, uint32_t* error) {
    size_t length = std::strlen(commandLine);
    // The terminating zero needs room too: a size of 8 takes 7 characters, not 8.
    if (length >= size) {
        SetError(error, NameTooLongErrorCode());
        return false;
    }
    std::memcpy(buffer, commandLine, length + 1);
    return true;
}

}  // namespace

bool LaunchCommand(ProcessStarter& starter, const char* commandLine, StartedProcess* started, uint32_t* error) {
    *started = StartedProcess{};
    char buffer[kCommandLineSize];
    if (!CopyCommandLine(commandLine, buffer, sizeof buffer, error)) return false;
    return starter.StartFollowed(buffer, started, error);
}

#include "scheduler/launch_command.h"

#include <cstring>

#include "foundation/limits.h"
#include "platform/error_codes.h"
#include "platform/process_starter.h"

bool LaunchCommand(const char* commandLine, uint32_t* error) {
    // Process creation may write into the command line, so it gets a copy.
    char buffer[kCommandLineSize];
    size_t length = std::strlen(commandLine);
    if (length >= sizeof buffer) {
        SetError(error, NameTooLongErrorCode());
        return false;
    }
    std::memcpy(buffer, commandLine, length + 1);
    return CurrentProcessStarter().StartProcess(buffer, error);
}

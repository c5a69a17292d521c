#include "scheduler/launch_command.h"

#include <cstring>

#include "foundation/limits.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

bool LaunchCommand(const char* commandLine) {
    // Process creation may write into the command line, so it gets a copy.
    char buffer[kCommandLineSize];
    size_t length = std::strlen(commandLine);
    if (length >= sizeof buffer) {
        CurrentPlatform().SetLastErrorCode(NameTooLongErrorCode());
        return false;
    }
    std::memcpy(buffer, commandLine, length + 1);
    return CurrentPlatform().StartProcess(buffer);
}

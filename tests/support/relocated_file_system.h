// The system's own file system with the executable moved to a path of the test's,
// so that a real run finds its configuration and log files in a test directory.
#pragma once

#include <string>
#include <utility>

#include "platform/file_system_decorator.h"

class RelocatedFileSystem : public FileSystemDecorator {
public:
    explicit RelocatedFileSystem(std::string executable) : executable_(std::move(executable)) {}

    bool ExecutablePath(char* buffer, int size, uint32_t* error) override;

private:
    std::string executable_;
};

#pragma once

#include <cstdint>

// Starts commandLine as an independent process; true when it was created, else
// false with the system's code in *error (error may be null).
bool LaunchCommand(const char* commandLine, uint32_t* error);

#pragma once

#include <cstdint>

#include "platform/process_starter.h"

// Starts commandLine as an independent process, followed to its end: the process
// goes to *started (id 0 when the system cannot follow it). true when it was
// created, else false with the system's code in *error (error may be null).
bool LaunchCommand(ProcessStarter& starter, const char* commandLine, StartedProcess* started, uint32_t* error);

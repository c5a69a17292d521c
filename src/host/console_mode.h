// The run as a console program: the schedule runs until Ctrl+C or Ctrl+Break.
#pragma once

#include <cstdint>

struct Platform;

// True when the run started and was stopped.
bool RunConsole(const Platform& platform);
// True when it handled the console event: it then asks the console run's stop.
bool ConsoleCtrlHandler(uint32_t type);

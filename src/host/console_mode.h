// The run as a console program: the schedule runs until Ctrl+C or Ctrl+Break.
#pragma once

#include <cstdint>

// True when the run started and was stopped.
bool RunConsole(int argc, char** argv);
// True when it handled the console event.
bool ConsoleCtrlHandler(uint32_t type);

// The executable's entry: one command-line word chooses what the process does.
#pragma once

#include <cstdint>

#include "host/install_request.h"

int MorvaneMain(int argc, char** argv);
// Each true when it did what it was asked.
bool RunConsole(int argc, char** argv);
bool ConsoleCtrlHandler(uint32_t type);
bool InstallService(const InstallRequest& request = InstallRequest());
bool RemoveService();
// The usage lines, each with the program's name.
void PrintUsageLines();

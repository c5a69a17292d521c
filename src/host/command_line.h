// The executable's entry: one command-line word chooses what the process does.
#pragma once

#include <cstdint>

int MorvaneMain(int argc, char** argv);
void RunConsole(int argc, char** argv);
bool ConsoleCtrlHandler(uint32_t type);
void InstallService();
void RemoveService();

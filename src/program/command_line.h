// The executable's entry: one command-line word chooses what the process does.
#pragma once

struct Platform;

// The process runs through platform: the system's, or a test's.
int MorvaneMain(const Platform& platform, int argc, char** argv);
// The usage lines, each with the program's name.
void PrintUsageLines();

// The executable's entry: one command-line word chooses what the process does.
#pragma once

int MorvaneMain(int argc, char** argv);
// The usage lines, each with the program's name.
void PrintUsageLines();

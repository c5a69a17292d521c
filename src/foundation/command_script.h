// Command scripts: the files that the system runs through its command interpreter.
#pragma once

#include "platform/process_starter.h"

// True when path ends in ".cmd" or ".bat", in any letter case.
bool IsCommandScript(const char* path);

// The program at path as a start would meet it: the system's probe, where a
// command script counts as a program when the system runs them. false when the
// path does not fit probe->path.
bool ProbeProgramToStart(ProcessStarter& starter, const char* path, ProgramProbe* probe);

// The check of one task: what a start of its command line would meet.
#pragma once

#include <cstdio>

#include "platform/path_rules.h"
#include "platform/process_starter.h"

struct ProgramProbe;

struct CheckCounts {
    int errors = 0;
    int warnings = 0;
};

// The program that a start of commandLine would run. POSIX: the first word as
// the launcher itself splits it. Windows: the quoted first stretch, or else the
// first blank-delimited word, and an unquoted line that names no file there is
// tried up to each further blank, as the system does.
// Without any file found, probe describes the first word. *quoted tells which form the line has.
void FindProgram(ProcessStarter& starter, const char* commandLine, PathStyle style, ProgramProbe* probe,
                 bool* quoted);

// Prints to stream what a start of task number (from 1) would meet, and its warnings, and counts them.
// line is the line of the task's entry in the file, which every line printed begins with.
void CheckTask(ProcessStarter& starter, int number, int line, const char* commandLine, FILE* stream,
               CheckCounts* counts);

// One variant of a check: the file read as one computer, shown as a load shows it.
#pragma once

#include <cstdio>

#include "check/check_task.h"

class Text;
struct LoadSettings;

// Loads file through the task table as settings say and writes to stream the
// load's messages (the log's own words), the console listing, each task's
// program check and the closing line. Every message of the load counts as an error.
CheckCounts CheckVariant(const char* file, const LoadSettings& settings, FILE* stream);

// Everything written to stream so far; the stream stays at its end for more.
bool ReadBack(FILE* stream, Text* text);

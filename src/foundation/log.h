// The log file beside the executable and the one routine that writes to it.
#pragma once

#include <cstdio>

#include "foundation/format.h"

// Copies path (when not null) as the log path; returns the log path either way.
const char* SetLogPath(const char* path);
// The log path becomes the base path followed by ".log".
void DefaultLogPath();
// Forgets a set log path (back to "default.log", not set).
void ResetLogPath();
// Formats the message (cut to 511 characters), appends it to the log file and
// returns it. An empty message touches no file.
const char* LogMessage(const char* format, ...) MORVANE_PRINTF(1, 2);
// While stream is set, LogMessage writes each message to it, flushes it and
// touches no file; null: the log file again.
void SetLogStream(FILE* stream);

// Appending one message to the log file: the switch to a new file at its size,
// and a line of its own for a message that follows one written only in part.
#pragma once

#include <cstdio>

class LogWatch;
struct Platform;

// Appends text to the log file at path, switching to a new file first when text
// would take it past kLogSizeLimit; the message is dropped when no file opens, and
// when the switch fails and text would take the file past kLogStuckLimit. A log
// that cannot be opened, written or switched is told to the log's watch (log_watch.h).
void AppendToLogFile(const Platform& platform, LogWatch& watch, const char* path, const char* text);
// Writes text to stream and flushes it.
void WriteToLogStream(FILE* stream, const char* text);
// Forgets an unfinished line: the next message starts as if the last one was whole.
void ResetLogLine();

// The log file beside the executable and the one routine that writes to it.
#pragma once

#include <cstdio>

#include "foundation/format.h"

class FileSystem;
class LogWatch;
struct Platform;

// Copies path (when not null) as the log path; returns the log path either way.
const char* SetLogPath(const char* path);
// The log path becomes the base path followed by ".log".
void DefaultLogPath(FileSystem& files);
// Forgets a set log path (back to "default.log", not set) and an unfinished line.
void ResetLogPath();
// Where messages go: stream when not null (each message written and flushed, no
// file touched); null: the log file.
void SetLogStream(FILE* stream);
// Appends text, a message in its logged form (see FormatMessageText), to the log
// file, through platform; its failures are told to watch. An empty text touches no file.
void WriteLogText(const Platform& platform, LogWatch& watch, const char* text);
// Formats the message (cut to 511 characters, still ending with its line feed),
// shows control characters other than tab and line feed as '?', appends it to the
// log file and returns it as written. An empty message touches no file.
const char* LogMessage(const Platform& platform, LogWatch& watch, const char* format, ...) MORVANE_PRINTF(3, 4);

// Console mode: when set, messages and listings are also written to standard output.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "foundation/format.h"

bool ConsoleMode();
void SetConsoleMode(bool on);

// Where console output goes: standard output unless a test put another stream in place.
FILE* ConsoleStream();
void SetConsoleStream(FILE* stream);

// In console mode: writes text and flushes.
void ConsoleEcho(const char* text);
// Writes to the console stream and flushes, whatever the mode.
void ConsolePrint(const char* format, ...) MORVANE_PRINTF(1, 2);
// Writes to stream and flushes, as the console is written.
void PrintToStream(FILE* stream, const char* format, ...) MORVANE_PRINTF(2, 3);
// The same, with the control characters of the formatted line shown as the log
// shows them (MaskControlCharacters, line feeds kept): for lines that carry text
// from a file or from the command line.
void PrintMaskedToStream(FILE* stream, const char* format, ...) MORVANE_PRINTF(2, 3);
void ConsolePrintMasked(const char* format, ...) MORVANE_PRINTF(1, 2);
void PrintMaskedToStreamV(FILE* stream, const char* format, va_list arguments) MORVANE_PRINTF(2, 0);

// The words of a command refused: the refusal is printed masked (it carries the
// command line's words), then the usage lines that printUsage writes. Returns false.
bool RefuseWords(void (*printUsage)(), const char* format, ...) MORVANE_PRINTF(2, 3);

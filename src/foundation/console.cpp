/*
 * Sends text to one process-wide stream and flushes after each write, so output appears at once
 * even when the stream is buffered. Only ConsoleEcho depends on the mode; the two printing
 * functions share one helper and always write. The mode is atomic, but the stream pointer is not,
 * so it must be set before other threads print.
 */
#include "foundation/console.h"

#include <atomic>
#include <cstdarg>

namespace {
// Set once before a foreground run, read by the worker and the control handlers.
std::atomic<bool> g_consoleMode{false};
FILE* g_consoleStream = nullptr;
}  // namespace

bool ConsoleMode() {
    return g_consoleMode.load();
}

void SetConsoleMode(bool on) {
    g_consoleMode.store(on);
}

FILE* ConsoleStream() {
    return g_consoleStream ? g_consoleStream : stdout;
}

void SetConsoleStream(FILE* stream) {
    // Null brings standard output back. The previous stream is neither flushed nor closed.
    g_consoleStream = stream;
}

void ConsoleEcho(const char* text) {
    if (!ConsoleMode() || !text) return;
    FILE* stream = ConsoleStream();
    std::fputs(text, stream);
    std::fflush(stream);
}

namespace {
void PrintAndFlush(FILE* stream, const char* format, va_list arguments) MORVANE_PRINTF(2, 0);
void PrintAndFlush(FILE* stream, const char* format, va_list arguments) {
    std::vfprintf(stream, format, arguments);
    std::fflush(stream);
}
}  // namespace

void ConsolePrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintAndFlush(ConsoleStream(), format, arguments);
    va_end(arguments);
}

void PrintToStream(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintAndFlush(stream, format, arguments);
    va_end(arguments);
}

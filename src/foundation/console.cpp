#include "foundation/console.h"

#include <atomic>
#include <cstdarg>
#include <new>

#include "foundation/control_mask.h"
#include "foundation/limits.h"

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

void WriteMasked(FILE* stream, char* text) {
    MaskControlCharacters(text, ControlMask::kKeepLineFeeds);
    std::fputs(text, stream);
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

// Formats into a buffer of the line's own length when the usual room is too small;
// without memory for it, the part that fits is written.
void PrintMaskedToStreamV(FILE* stream, const char* format, va_list arguments) {
    char line[kLineSize];
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    char* whole = length >= kLineSize ? new (std::nothrow) char[static_cast<size_t>(length) + 1] : nullptr;
    if (whole != nullptr) {
        std::vsnprintf(whole, static_cast<size_t>(length) + 1, format, again);
        WriteMasked(stream, whole);
        delete[] whole;
    } else if (length >= 0) {
        WriteMasked(stream, line);
    }
    va_end(again);
}

void PrintMaskedToStream(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintMaskedToStreamV(stream, format, arguments);
    va_end(arguments);
}

void ConsolePrintMasked(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintMaskedToStreamV(ConsoleStream(), format, arguments);
    va_end(arguments);
}

bool RefuseWords(void (*printUsage)(), const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintMaskedToStreamV(ConsoleStream(), format, arguments);
    va_end(arguments);
    printUsage();
    return false;
}

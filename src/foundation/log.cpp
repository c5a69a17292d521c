#include "foundation/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/base_path.h"
#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "foundation/log_file.h"

namespace {
char g_logPath[kLongPathSize];
bool g_logPathSet = false;
char g_message[kLogMessageSize];
FILE* g_logStream = nullptr;

const char* LogPath() {
    if (!g_logPathSet) std::strcpy(g_logPath, kDefaultLogPath);
    return g_logPath;
}

// A message cut to fit the buffer still ends with its line feed.
void FormatAndCut(const char* format, va_list arguments) MORVANE_PRINTF(1, 0);
void FormatAndCut(const char* format, va_list arguments) {
    int length = std::vsnprintf(g_message, sizeof g_message, format, arguments);
    if (length < 0) g_message[0] = '\0';
    if (length >= kLogMessageSize) g_message[kLogMessageSize - 2] = '\n';
}

// Control characters from files and system texts never reach the log raw; tab and
// the line feeds that end messages (and parsed lines) stay.
void MaskControlCharacters(char* text) {
    for (; *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        bool control = c < 0x20 || c == 0x7f;
        if (control && c != '\t' && c != '\n') *text = kMaskedControlCharacter;
    }
}

void WriteMessage(const char* text) {
    if (g_logStream) {
        WriteToLogStream(g_logStream, text);
        return;
    }
    if (!g_logPathSet) DefaultLogPath();
    AppendToLogFile(LogPath(), text);
}
}  // namespace

// A path that does not fit the buffer is refused: the log keeps its previous path.
const char* SetLogPath(const char* path) {
    if (path && std::strlen(path) < sizeof g_logPath) {
        std::strcpy(g_logPath, path);
        g_logPathSet = true;
    }
    return LogPath();
}

void DefaultLogPath() {
    char path[kLongPathSize];
    std::snprintf(path, sizeof path, "%s%s", ModuleBasePath(), kLogExtension);
    SetLogPath(path);
}

void ResetLogPath() {
    std::strcpy(g_logPath, kDefaultLogPath);
    g_logPathSet = false;
    ResetLogLine();
}

void SetLogStream(FILE* stream) {
    g_logStream = stream;
}

const char* LogMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatAndCut(format, arguments);
    va_end(arguments);
    if (g_message[0] == '\0') return g_message;
    MaskControlCharacters(g_message);
    WriteMessage(g_message);
    return g_message;
}

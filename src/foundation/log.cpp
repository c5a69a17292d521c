#include "foundation/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/base_path.h"
#include "foundation/foundation_texts.h"
#include "foundation/limits.h"

namespace {
char g_logPath[kPathSize];
bool g_logPathSet = false;
char g_message[kLogMessageSize];
FILE* g_logStream = nullptr;

const char* LogPath() {
    if (!g_logPathSet) std::strcpy(g_logPath, kDefaultLogPath);
    return g_logPath;
}

void AppendToLogFile(const char* text) {
    FILE* file = std::fopen(LogPath(), "a");
    if (!file) return;
    std::fputs(text, file);
    std::fclose(file);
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
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s", ModuleBasePath(), kLogExtension);
    SetLogPath(path);
}

void ResetLogPath() {
    std::strcpy(g_logPath, kDefaultLogPath);
    g_logPathSet = false;
}

const char* LogMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(g_message, sizeof g_message, format, arguments);
    va_end(arguments);
    if (length < 0) g_message[0] = '\0';
    if (g_message[0] == '\0') return g_message;
    if (g_logStream) {
        std::fputs(g_message, g_logStream);
        std::fflush(g_logStream);
        return g_message;
    }
    if (!g_logPathSet) DefaultLogPath();
    AppendToLogFile(g_message);
    return g_message;
}

void SetLogStream(FILE* stream) {
    g_logStream = stream;
}

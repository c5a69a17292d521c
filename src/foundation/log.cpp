#include "foundation/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/ascii.h"
#include "foundation/base_path.h"
#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "foundation/log_file.h"
#include "foundation/message_text.h"

namespace {
char g_logPath[kLongPathSize];
bool g_logPathSet = false;
char g_message[kLogMessageSize];
FILE* g_logStream = nullptr;

const char* LogPath() {
    if (!g_logPathSet) std::strcpy(g_logPath, kDefaultLogPath);
    return g_logPath;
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

void WriteLogText(const char* text) {
    if (text[0] == '\0') return;
    WriteMessage(text);
}

const char* LogMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatMessageText(g_message, format, arguments);
    va_end(arguments);
    WriteLogText(g_message);
    return g_message;
}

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
#include "platform/platform.h"

namespace {
char g_logPath[kLongPathSize];
bool g_logPathSet = false;
char g_message[kLogMessageSize];
FILE* g_logStream = nullptr;

const char* LogPath() {
    if (!g_logPathSet) std::strcpy(g_logPath, kDefaultLogPath);
    return g_logPath;
}

void WriteMessage(const Platform& platform, LogWatch& watch, const char* text) {
    if (g_logStream) {
        WriteToLogStream(g_logStream, text);
        return;
    }
    if (!g_logPathSet) DefaultLogPath(platform.files);
    AppendToLogFile(platform, watch, LogPath(), text);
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

void DefaultLogPath(FileSystem& files) {
    // The base path leaves room for the extension.
    char path[kLongPathSize];
    ModuleBasePath(files, path, nullptr);
    std::strcat(path, kLogExtension);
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

void WriteLogText(const Platform& platform, LogWatch& watch, const char* text) {
    if (text[0] == '\0') return;
    WriteMessage(platform, watch, text);
}

const char* LogMessage(const Platform& platform, LogWatch& watch, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatMessageText(g_message, format, arguments);
    va_end(arguments);
    WriteLogText(platform, watch, g_message);
    return g_message;
}

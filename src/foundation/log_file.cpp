#include "foundation/log_file.h"

#include <cstring>

#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "platform/file_system.h"

namespace {
// A write, flush or close failed: the last message may stand in part, without its line feed.
bool g_lineUnfinished = false;

// -1 when the size cannot be told.
long FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// A size that cannot be told counts as past the limit: a new file has a known one.
bool WouldPassLimit(long size, size_t length) {
    return size < 0 || static_cast<unsigned long>(size) + length > static_cast<unsigned long>(kLogSizeLimit);
}

// The log becomes the old log; on failure the current file simply goes on.
void MoveToOldLog(const char* path) {
    char oldPath[kLongPathSize + sizeof kOldLogSuffix];
    std::snprintf(oldPath, sizeof oldPath, "%s%s", path, kOldLogSuffix);
    std::remove(oldPath);
    std::rename(path, oldPath);
}

// The file at path with its size; when text of length would take it past the
// limit, the file is moved aside first and a new one opened.
FILE* OpenWithRoomFor(const char* path, size_t length, long* size) {
    FILE* file = CurrentFileSystem().OpenLogFile(path, nullptr);
    if (!file) return nullptr;
    *size = FileSize(file);
    if (*size == 0 || !WouldPassLimit(*size, length)) return file;
    std::fclose(file);
    MoveToOldLog(path);
    file = CurrentFileSystem().OpenLogFile(path, nullptr);
    if (file) *size = FileSize(file);
    return file;
}

// true when the whole of text reached the stream and was flushed.
bool WriteWhole(FILE* stream, const char* text) {
    if (g_lineUnfinished && std::fputc('\n', stream) == EOF) return false;
    size_t length = std::strlen(text);
    bool written = std::fwrite(text, 1, length, stream) == length;
    return std::fflush(stream) == 0 && written;
}
}  // namespace

void AppendToLogFile(const char* path, const char* text) {
    long size = 0;
    FILE* file = OpenWithRoomFor(path, std::strlen(text) + (g_lineUnfinished ? 1 : 0), &size);
    if (!file) return;
    if (size == 0) g_lineUnfinished = false;  // a new file has no line to end
    bool whole = WriteWhole(file, text);
    bool closed = std::fclose(file) == 0;
    g_lineUnfinished = !(whole && closed);
}

void WriteToLogStream(FILE* stream, const char* text) {
    g_lineUnfinished = !WriteWhole(stream, text);
}

void ResetLogLine() {
    g_lineUnfinished = false;
}

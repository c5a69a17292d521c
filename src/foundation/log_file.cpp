#include "foundation/log_file.h"

#include <cerrno>
#include <cstring>

#include "foundation/error_text.h"
#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "foundation/log_watch.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

namespace {
// A write, flush or close failed: the last message may stand in part, without its line feed.
bool g_lineUnfinished = false;

constexpr int kReasonSize = 256;

// What the log writes through, and who hears of its failures.
struct LogPlace {
    const Platform& platform;
    LogWatch& watch;
};

// The C library's reason for the write or rename that just failed.
const char* LibraryReason(int error) {
    return error != 0 ? std::strerror(error) : kUnknownLogReason;
}

FILE* OpenLog(const LogPlace& place, const char* path) {
    uint32_t error = kNoError;
    FILE* file = place.platform.files.OpenLogFile(path, &error);
    if (!file) {
        char reason[kReasonSize];
        SystemErrorText(place.platform.errors, error != kNoError ? error : GeneralFailureErrorCode(), reason, sizeof reason);
        place.watch.LogFailed(path, reason);
    }
    return file;
}

// -1 when the size cannot be told.
long FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// A size that cannot be told counts as past the limit: a new file has a known one.
bool WouldPassLimit(long size, size_t length) {
    return size < 0 || static_cast<unsigned long>(size) + length > static_cast<unsigned long>(kLogSizeLimit);
}

// The log becomes the old log (oldPath, of kOldLogPathSize); false, with the
// reason in reason, when the system refuses the rename.
bool MoveToOldLog(const char* path, char* oldPath, char* reason) {
    std::snprintf(oldPath, kOldLogPathSize, "%s%s", path, kOldLogSuffix);
    std::remove(oldPath);
    errno = 0;
    if (std::rename(path, oldPath) == 0) return true;
    std::snprintf(reason, kReasonSize, "%s", LibraryReason(errno));
    return false;
}

// A log that cannot rotate goes on up to kLogStuckLimit and then takes no more:
// once a message would pass that, null, told to the log's watch.
FILE* OpenUnrotated(const LogPlace& place, const char* path, size_t length, long* size, const char* oldPath, const char* reason) {
    FILE* file = OpenLog(place, path);
    if (!file) return nullptr;
    *size = FileSize(file);
    if (*size >= 0 && static_cast<unsigned long>(*size) + length <= static_cast<unsigned long>(kLogStuckLimit)) {
        return file;
    }
    std::fclose(file);
    place.watch.LogStuck(path, oldPath, reason, kLogStuckLimit);
    return nullptr;
}

// The file at path with its size; when text of length would take it past the
// limit, the file is moved aside first and a new one opened. The move is tried
// again at every message while it fails.
FILE* OpenWithRoomFor(const LogPlace& place, const char* path, size_t length, long* size) {
    FILE* file = OpenLog(place, path);
    if (!file) return nullptr;
    *size = FileSize(file);
    if (*size == 0 || !WouldPassLimit(*size, length)) return file;
    std::fclose(file);
    char oldPath[kOldLogPathSize];
    char reason[kReasonSize];
    if (!MoveToOldLog(path, oldPath, reason)) return OpenUnrotated(place, path, length, size, oldPath, reason);
    place.watch.LogRotated();
    file = OpenLog(place, path);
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

void AppendToLogFile(const Platform& platform, LogWatch& watch, const char* path, const char* text) {
    const LogPlace place{platform, watch};
    long size = 0;
    FILE* file = OpenWithRoomFor(place, path, std::strlen(text) + (g_lineUnfinished ? 1 : 0), &size);
    if (!file) return;
    if (size == 0) g_lineUnfinished = false;  // a new file has no line to end
    errno = 0;
    bool whole = WriteWhole(file, text);
    int writeError = errno;
    bool closed = std::fclose(file) == 0;
    g_lineUnfinished = !(whole && closed);
    if (g_lineUnfinished) watch.LogFailed(path, LibraryReason(whole ? errno : writeError));
}

void WriteToLogStream(FILE* stream, const char* text) {
    g_lineUnfinished = !WriteWhole(stream, text);
}

void ResetLogLine() {
    g_lineUnfinished = false;
}

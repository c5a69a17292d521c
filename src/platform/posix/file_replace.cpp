// May include: <fcntl.h>, <sys/stat.h>, <unistd.h>. A file replaced whole: written
// beside its place, flushed, then renamed over it, which POSIX makes atomic.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/whole_file.h"

namespace {

constexpr mode_t kReadableByAll = 0644;
constexpr int kTemporaryPathSize = 4096;

// A leftover of an earlier failure is removed first, whatever it is (a symbolic link
// included), so the new file is our own and created with our mode.
int WriteTemporary(const char* temporary, const char* bytes, size_t size) {
    if (unlink(temporary) != 0 && errno != ENOENT) return errno;
    int descriptor = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kReadableByAll);
    if (descriptor < 0) return errno;
    // The process's umask could have narrowed the mode.
    int error = fchmod(descriptor, kReadableByAll) == 0 ? 0 : errno;
    if (error == 0) error = WriteAll(descriptor, bytes, size);
    if (error == 0 && fsync(descriptor) != 0) error = errno;
    if (close(descriptor) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

int WriteAll(int descriptor, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int ReplaceWholeFile(const char* path, const char* temporarySuffix, const char* bytes, size_t size) {
    char temporary[kTemporaryPathSize];
    int length = std::snprintf(temporary, sizeof temporary, "%s%s", path, temporarySuffix);
    int code = length < 0 || length >= kTemporaryPathSize ? ENAMETOOLONG : 0;
    if (code == 0) code = WriteTemporary(temporary, bytes, size);
    if (code == 0 && rename(temporary, path) != 0) code = errno;
    if (code != 0 && length > 0 && length < kTemporaryPathSize) unlink(temporary);
    return code;
}

bool PosixFileSystem::ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) {
    int code = ReplaceWholeFile(path, kReplaceTemporarySuffix, bytes, size);
    if (code == 0) return true;
    SetError(error, static_cast<uint32_t>(code));
    return false;
}

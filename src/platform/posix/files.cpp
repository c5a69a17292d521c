// May include: <unistd.h>, <fcntl.h>, <sys/stat.h>, <cstdio>. The executable's path,
// directory entries, file stamps and the opening of a file for reading.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

namespace {
constexpr uint64_t kTicksPerSecond = 10000000;  // file times count 100 ns ticks
constexpr uint64_t kNanosecondsPerTick = 100;

uint64_t Ticks(int64_t seconds, uint32_t nanoseconds) {
    return static_cast<uint64_t>(seconds) * kTicksPerSecond + nanoseconds / kNanosecondsPerTick;
}
}  // namespace

bool PosixPlatform::ExecutablePath(char* buffer, int size) {
    if (size <= 0) return false;
    ssize_t length = readlink("/proc/self/exe", buffer, static_cast<size_t>(size));
    if (length < 0) {
        SetPosixLastError(errno);
        return false;
    }
    if (length >= size) {
        SetPosixLastError(ENAMETOOLONG);
        return false;
    }
    buffer[length] = '\0';
    return true;
}

bool PosixPlatform::DirectoryEntryName(const char* path, char* name, int size) {
    struct stat status;
    if (lstat(path, &status) != 0) {
        SetPosixLastError(errno);
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const char* stored = slash ? slash + 1 : path;
    if (static_cast<int>(std::strlen(stored)) >= size) {
        SetPosixLastError(ENAMETOOLONG);
        return false;
    }
    std::strcpy(name, stored);
    return true;
}

bool PosixPlatform::ReadFileTimes(const char* path, FileTimes* times) {
    struct statx status;
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        SetPosixLastError(errno);
        return false;
    }
    const struct statx_timestamp& born = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
    times->creation = Ticks(born.tv_sec, born.tv_nsec);
    times->lastAccess = Ticks(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    times->lastWrite = Ticks(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    return true;
}

namespace {
// errno for a path that opens but is no regular file.
int NotARegularFileError(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

void CloseKeepingError(int fd, int error) {
    close(fd);
    SetPosixLastError(error);
}
}  // namespace

// O_NONBLOCK keeps a FIFO without a writer from holding the open; it is cleared
// again once the file is known to be a regular one.
FILE* PosixPlatform::OpenReadFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        SetPosixLastError(errno);
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        CloseKeepingError(fd, errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        CloseKeepingError(fd, NotARegularFileError(status));
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        CloseKeepingError(fd, errno);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) CloseKeepingError(fd, errno);
    return file;
}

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

// Opened for reading, as the Windows capture opens the file, so a file that cannot be
// read has no stamps; never blocking (a FIFO), and a regular file only.
bool PosixPlatform::ReadFileTimes(const char* path, FileTimes* times) {
    int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        SetPosixLastError(errno);
        return false;
    }
    struct statx status;
    int error = statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0 ? errno : 0;
    close(file);
    if (error == 0 && !S_ISREG(status.stx_mode)) error = S_ISDIR(status.stx_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        SetPosixLastError(error);
        return false;
    }
    const struct statx_timestamp& born = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
    times->creation = Ticks(born.tv_sec, born.tv_nsec);
    times->lastAccess = Ticks(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    times->lastWrite = Ticks(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    times->size = status.stx_size;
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

// The stream of fd once it is known to be a regular file, opened with O_NONBLOCK so
// that a FIFO cannot hold the open; the flag is cleared again. Null, with fd closed
// and the last error set, for anything else.
FILE* StreamOfRegularFile(int fd, const char* mode) {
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
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) CloseKeepingError(fd, errno);
    return file;
}
}  // namespace

FILE* PosixPlatform::OpenReadFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        SetPosixLastError(errno);
        return nullptr;
    }
    return StreamOfRegularFile(fd, "rb");
}

// A symlink at the log's name is refused, never followed: the service may run as root.
// Nor does a FIFO or a device there hold the open or take the messages.
FILE* PosixPlatform::OpenLogFile(const char* path) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0640);
    if (fd < 0) {
        SetPosixLastError(errno);
        return nullptr;
    }
    return StreamOfRegularFile(fd, "a");
}

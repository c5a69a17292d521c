// May include: <unistd.h>, <fcntl.h>, <sys/stat.h>, <cstdio>. The executable's path,
// directory entries, file stamps and the opening of a file for reading.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

namespace {
constexpr uint64_t kTicksPerSecond = 10000000;  // file times count 100 ns ticks
constexpr uint64_t kNanosecondsPerTick = 100;

uint64_t Ticks(int64_t seconds, uint32_t nanoseconds) {
    return static_cast<uint64_t>(seconds) * kTicksPerSecond + nanoseconds / kNanosecondsPerTick;
}

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr uint32_t kNanosecondsPerMillisecond = 1000000;

int64_t MillisecondsOf(int64_t seconds, uint32_t nanoseconds) {
    return seconds * kMillisecondsPerSecond + nanoseconds / kNanosecondsPerMillisecond;
}

// false, with errno's value as the code.
bool FailWithErrno(uint32_t* error) {
    SetError(error, static_cast<uint32_t>(errno));
    return false;
}
}  // namespace

bool PosixFileSystem::ExecutablePath(char* buffer, int size, uint32_t* error) {
    if (size <= 0) return false;
    ssize_t length = readlink("/proc/self/exe", buffer, static_cast<size_t>(size));
    if (length < 0) return FailWithErrno(error);
    if (length >= size) {
        SetError(error, ENAMETOOLONG);
        return false;
    }
    buffer[length] = '\0';
    return true;
}

bool PosixFileSystem::DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) {
    struct stat status;
    if (lstat(path, &status) != 0) return FailWithErrno(error);
    const char* slash = std::strrchr(path, '/');
    const char* stored = slash ? slash + 1 : path;
    if (static_cast<int>(std::strlen(stored)) >= size) {
        SetError(error, ENAMETOOLONG);
        return false;
    }
    std::strcpy(name, stored);
    return true;
}

namespace {
// The stamps of a regular file's status, read by descriptor or by path alike.
int StampsOfStatus(const struct statx& status, FileTimes* times, int64_t* changedAt) {
    if (!S_ISREG(status.stx_mode)) return S_ISDIR(status.stx_mode) ? EISDIR : EINVAL;
    const struct statx_timestamp& born = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
    times->creation = Ticks(born.tv_sec, born.tv_nsec);
    times->lastAccess = Ticks(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    times->lastWrite = Ticks(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    times->size = status.stx_size;
    int64_t changed = MillisecondsOf(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    int64_t renamed = MillisecondsOf(status.stx_ctime.tv_sec, status.stx_ctime.tv_nsec);
    *changedAt = renamed > changed ? renamed : changed;
    return 0;
}

constexpr unsigned kStampFields = STATX_BASIC_STATS | STATX_BTIME;
}  // namespace

int ReadDescriptorTimes(int descriptor, FileTimes* times, int64_t* changedAt) {
    struct statx status;
    if (statx(descriptor, "", AT_EMPTY_PATH, kStampFields, &status) != 0) return errno;
    return StampsOfStatus(status, times, changedAt);
}

int OpenForStamps(const char* path) {
    return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Opened for reading, as the Windows capture opens the file, so a file that cannot be
// read has no stamps; never blocking (a FIFO), and a regular file only.
bool PosixFileSystem::ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) {
    int file = OpenForStamps(path);
    if (file < 0) return FailWithErrno(error);
    int64_t changedAt = 0;
    int failure = ReadDescriptorTimes(file, times, &changedAt);
    close(file);
    if (failure != 0) {
        SetError(error, static_cast<uint32_t>(failure));
        return false;
    }
    return true;
}

// The path's own status, the symbolic links followed as an open follows them.
bool PosixFileSystem::ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) {
    struct statx status;
    if (statx(AT_FDCWD, path, 0, kStampFields, &status) != 0) return FailWithErrno(error);
    int64_t changedAt = 0;
    int failure = StampsOfStatus(status, times, &changedAt);
    if (failure != 0) {
        SetError(error, static_cast<uint32_t>(failure));
        return false;
    }
    return true;
}

namespace {
// errno for a path that opens but is no regular file.
int NotARegularFileError(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

FILE* CloseWithError(int fd, int failure, uint32_t* error) {
    close(fd);
    SetError(error, static_cast<uint32_t>(failure));
    return nullptr;
}

// The stream of fd once it is known to be a regular file, opened with O_NONBLOCK so
// that a FIFO cannot hold the open; the flag is cleared again. Null, with fd closed
// and the code given, for anything else.
FILE* StreamOfRegularFile(int fd, const char* mode, uint32_t* error) {
    struct stat status;
    if (fstat(fd, &status) != 0) return CloseWithError(fd, errno, error);
    if (!S_ISREG(status.st_mode)) return CloseWithError(fd, NotARegularFileError(status), error);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return CloseWithError(fd, errno, error);
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) return CloseWithError(fd, errno, error);
    return file;
}
}  // namespace

FILE* PosixFileSystem::OpenReadFile(const char* path, uint32_t* error) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        FailWithErrno(error);
        return nullptr;
    }
    return StreamOfRegularFile(fd, "rb", error);
}

// A symlink at the log's name is refused, never followed: the service may run as root.
// Nor does a FIFO or a device there hold the open or take the messages.
FILE* PosixFileSystem::OpenLogFile(const char* path, uint32_t* error) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0640);
    if (fd < 0) {
        FailWithErrno(error);
        return nullptr;
    }
    return StreamOfRegularFile(fd, "a", error);
}

// May include: <fcntl.h>, <sys/stat.h>, <time.h>, <unistd.h>. A file's age from the
// later of its modification and status-change times (a rename over it sets the
// latter), and the writers of a file told by a read lease: the system refuses one
// (EAGAIN) while any process holds the file open for writing. The lease is released
// at once, before the file is closed. An open for writing meanwhile breaks it and
// raises SIGIO in this process, which the platform ignores from the start (see
// console.cpp). It needs the file's owner or CAP_LEASE; refused for that (EACCES,
// EPERM) or not offered by the file system, it cannot tell.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

int64_t MillisecondsOf(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * kMillisecondsPerSecond + time.tv_nsec / kNanosecondsPerMillisecond;
}

}  // namespace

bool PosixFileSystem::MillisecondsSinceChange(const char* path, int64_t* milliseconds) {
    struct stat status;
    if (stat(path, &status) != 0) return false;
    int64_t changed = MillisecondsOf(status.st_mtim);
    int64_t renamed = MillisecondsOf(status.st_ctim);
    if (renamed > changed) changed = renamed;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t age = MillisecondsOf(now) - changed;
    *milliseconds = age > 0 ? age : 0;
    return true;
}

WriterState PosixFileSystem::WriterOf(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return WriterState::kUnknown;
    WriterState state = WriterState::kNone;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
    } else {
        state = errno == EAGAIN ? WriterState::kHeld : WriterState::kUnknown;
    }
    close(fd);
    return state;
}

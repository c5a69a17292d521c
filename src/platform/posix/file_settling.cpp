// May include: <fcntl.h>, <sys/stat.h>, <time.h>, <unistd.h>. A file's age from the
// later of its modification and status-change times (a rename over it sets the
// latter), and the writers of a file told by a read lease: the system refuses one
// (EAGAIN) while any process holds the file open for writing. The lease is released
// at once, before the file is closed. An open for writing meanwhile breaks it and
// raises SIGIO in this process, which the platform ignores from the start (see
// console.cpp). It needs the file's owner or CAP_LEASE; refused for that (EACCES,
// EPERM) or not offered by the file system, it cannot tell. A look at the file takes
// the stamps, the age and, when wanted, the lease from one open.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

int64_t MillisecondsOf(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * kMillisecondsPerSecond + time.tv_nsec / kNanosecondsPerMillisecond;
}

// 0 for a change stamped in the future.
int64_t AgeSince(int64_t changed) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t age = MillisecondsOf(now) - changed;
    return age > 0 ? age : 0;
}

WriterState WriterOfDescriptor(int fd) {
    if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN ? WriterState::kHeld : WriterState::kUnknown;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return WriterState::kNone;
}

}  // namespace

bool PosixFileSystem::MillisecondsSinceChange(const char* path, int64_t* milliseconds) {
    struct stat status;
    if (stat(path, &status) != 0) return false;
    int64_t changed = MillisecondsOf(status.st_mtim);
    int64_t renamed = MillisecondsOf(status.st_ctim);
    *milliseconds = AgeSince(renamed > changed ? renamed : changed);
    return true;
}

WriterState PosixFileSystem::WriterOf(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return WriterState::kUnknown;
    WriterState state = WriterOfDescriptor(fd);
    close(fd);
    return state;
}

// The stamps' open serves the age and the lease as well.
bool PosixFileSystem::LookAtFile(const char* path, FileLook* look, uint32_t* error) {
    int fd = OpenForStamps(path);
    if (fd < 0) {
        SetError(error, static_cast<uint32_t>(errno));
        return false;
    }
    int64_t changedAt = 0;
    int failure = ReadDescriptorTimes(fd, &look->times, &changedAt);
    if (failure == 0) {
        look->aged = true;
        look->millisecondsSinceChange = AgeSince(changedAt);
        look->writerTold = look->writerWanted;
        if (look->writerWanted) look->writer = WriterOfDescriptor(fd);
    }
    close(fd);
    if (failure != 0) SetError(error, static_cast<uint32_t>(failure));
    return failure == 0;
}

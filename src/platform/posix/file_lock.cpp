// May include: <fcntl.h>, <sys/file.h>, <unistd.h>. A lock held through an open
// descriptor of its file: the system drops it with the descriptor, so with the
// process, however it ends. The descriptor closes at every exec, so a command the
// process starts never holds it.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

namespace {
constexpr mode_t kReadableByAll = 0644;
}  // namespace

// The file stays when the lock is released: removing it could let a process that
// opened it just before lock a file that no longer has a name, beside a new one.
LockOutcome PosixFileSystem::TakeLock(const char* path, LockHandle* lock, uint32_t* error) {
    *lock = kNoLock;
    int descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kReadableByAll);
    if (descriptor < 0) {
        SetError(error, static_cast<uint32_t>(errno));
        return LockOutcome::kFailed;
    }
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        *lock = descriptor;
        return LockOutcome::kTaken;
    }
    int code = errno;
    close(descriptor);
    SetError(error, static_cast<uint32_t>(code));
    return code == EWOULDBLOCK ? LockOutcome::kHeld : LockOutcome::kFailed;
}

void PosixFileSystem::ReleaseLock(LockHandle lock) {
    if (lock != kNoLock) close(static_cast<int>(lock));
}

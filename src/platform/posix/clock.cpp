// May include: <ctime>, <time.h>, <poll.h>, <sys/eventfd.h>, <unistd.h>. Calendar time,
// whole-second sleeps that a stop request ends at once, and CLOCK_BOOTTIME, which
// never steps and counts time suspended.
//
// The stop comes from a control thread or a plain signal handler, so waking the
// sleeps must be async-signal-safe: an eventfd that InterruptSleeps makes readable
// (one write) and sleeps poll on. It stays readable, so later sleeps return at once
// too, until ResumeSleeps drains it.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
constexpr int64_t kLongestPoll = 24 * 3600 * kMillisecondsPerSecond;  // well inside poll's int

// Made before main, so that no signal handler can ever be the first to ask for it.
const int g_wakeDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
// Also kept as a flag, so that sleeps end at once even without the descriptor.
std::atomic<bool> g_interrupted{false};

int64_t MonotonicMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
}

// True when the wake descriptor became readable within milliseconds.
bool WokenWithin(int64_t milliseconds) {
    struct pollfd wake = {g_wakeDescriptor, POLLIN, 0};
    int timeout = static_cast<int>(milliseconds < kLongestPoll ? milliseconds : kLongestPoll);
    int ready = poll(&wake, g_wakeDescriptor >= 0 ? 1 : 0, timeout);
    return ready > 0;
}

}  // namespace

int SleepWakeDescriptor() {
    return g_wakeDescriptor;
}

bool SleepsInterrupted() {
    return g_interrupted.load();
}

int64_t PosixClock::Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// A signal that interrupts poll (EINTR) only shortens one round: the deadline stands.
void PosixClock::SleepSeconds(uint32_t seconds) {
    const int64_t deadline = MonotonicMilliseconds() + static_cast<int64_t>(seconds) * kMillisecondsPerSecond;
    for (;;) {
        if (g_interrupted.load()) return;
        int64_t remaining = deadline - MonotonicMilliseconds();
        if (remaining <= 0 || WokenWithin(remaining)) return;
    }
}

// In a signal handler errno belongs to the code it interrupted: kept as it was.
void PosixClock::InterruptSleeps() {
    g_interrupted.store(true);
    if (g_wakeDescriptor < 0) return;
    int savedErrno = errno;
    const uint64_t one = 1;
    ssize_t written = write(g_wakeDescriptor, &one, sizeof one);
    (void)written;  // full already (EAGAIN): it is readable, which is all that counts
    errno = savedErrno;
}

void PosixClock::ResumeSleeps() {
    g_interrupted.store(false);
    if (g_wakeDescriptor < 0) return;
    uint64_t count = 0;
    ssize_t drained = read(g_wakeDescriptor, &count, sizeof count);
    (void)drained;  // nothing to drain (EAGAIN) is fine
}

int64_t PosixClock::SteadyMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
}

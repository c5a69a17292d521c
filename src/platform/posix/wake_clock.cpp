// May include: <time.h>, <poll.h>, <sys/eventfd.h>, <sys/inotify.h>, <unistd.h>.
// CLOCK_BOOTTIME, which never steps and counts time suspended, and a wait on poll
// that an eventfd (the stop), an inotify descriptor on the watched file's directory
// (its changes) or the time ends. poll's timeout does not count time suspended, so
// the remaining time is read from the clock again at every wake.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include "platform/wake_clock.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
constexpr int64_t kLongestPoll = 60 * kMillisecondsPerSecond;
constexpr size_t kPathSize = 4096;  // PATH_MAX
// IN_ATTRIB too: a file made readable again (chmod) is a change the worker must see.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;

// Made before main, so that no signal handler can ever be the first to ask for it.
const int g_stopDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
std::atomic<bool> g_stopped{false};

class PosixWakeClock : public WakeClock {
public:
    int64_t Milliseconds() override;
    bool WatchFile(const char* path) override;
    void StopWatching() override;
    WakeReason Wait(int64_t milliseconds) override;
    void InterruptWaits() override;
    void ResumeWaits() override;

private:
    // True when the events waiting on the watch name the file (or were lost).
    bool DrainNamesTheFile();

    int watchDescriptor_ = -1;
    char fileName_[kPathSize] = {};
};

int64_t PosixWakeClock::Milliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
}

bool PosixWakeClock::WatchFile(const char* path) {
    StopWatching();
    const char* slash = std::strrchr(path, '/');
    char directory[kPathSize];
    size_t directoryLength = slash ? static_cast<size_t>(slash - path) : 0;
    const char* name = slash ? slash + 1 : path;
    if (directoryLength >= sizeof directory || std::strlen(name) >= sizeof fileName_) return false;
    if (slash) {
        std::memcpy(directory, path, directoryLength);
        directory[directoryLength] = '\0';
        if (directoryLength == 0) std::strcpy(directory, "/");
    } else {
        std::strcpy(directory, ".");
    }
    int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return false;
    if (inotify_add_watch(descriptor, directory, kWatchedEvents) < 0) {
        close(descriptor);
        return false;
    }
    std::strcpy(fileName_, name);
    watchDescriptor_ = descriptor;
    return true;
}

void PosixWakeClock::StopWatching() {
    if (watchDescriptor_ >= 0) close(watchDescriptor_);
    watchDescriptor_ = -1;
}

bool PosixWakeClock::DrainNamesTheFile() {
    alignas(struct inotify_event) char buffer[4096];
    bool named = false;
    for (;;) {
        ssize_t length = read(watchDescriptor_, buffer, sizeof buffer);
        if (length <= 0) return named;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
            const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // A lost queue or a watch the system removed (the directory went) may hide a change.
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) named = true;
            if (event->len > 0 && std::strcmp(event->name, fileName_) == 0) named = true;
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
}

WakeReason PosixWakeClock::Wait(int64_t milliseconds) {
    const int64_t start = Milliseconds();
    for (;;) {
        if (g_stopped.load()) return WakeReason::kStopped;
        int64_t remaining = milliseconds - (Milliseconds() - start);
        if (remaining <= 0) return WakeReason::kTimeUp;
        struct pollfd wakes[2] = {{g_stopDescriptor, POLLIN, 0}, {watchDescriptor_, POLLIN, 0}};
        int timeout = static_cast<int>(remaining < kLongestPoll ? remaining : kLongestPoll);
        int ready = poll(wakes, watchDescriptor_ >= 0 ? 2 : 1, timeout);
        if (ready <= 0) continue;  // the time (read again above) or a signal (EINTR)
        if (wakes[0].revents != 0) {
            if (!g_stopped.load()) ResumeWaits();  // a wake left over from a stop already cleared
            continue;
        }
        if (wakes[1].revents & POLLIN) {
            if (DrainNamesTheFile()) return WakeReason::kFileChanged;
        } else if (wakes[1].revents != 0) {
            StopWatching();  // a broken watch would wake every round
        }
    }
}

// In a signal handler errno belongs to the code it interrupted: kept as it was.
void PosixWakeClock::InterruptWaits() {
    g_stopped.store(true);
    if (g_stopDescriptor < 0) return;
    int savedErrno = errno;
    const uint64_t one = 1;
    ssize_t written = write(g_stopDescriptor, &one, sizeof one);
    (void)written;  // full already (EAGAIN): it is readable, which is all that counts
    errno = savedErrno;
}

void PosixWakeClock::ResumeWaits() {
    g_stopped.store(false);
    if (g_stopDescriptor < 0) return;
    uint64_t count = 0;
    ssize_t drained = read(g_stopDescriptor, &count, sizeof count);
    (void)drained;
}

}  // namespace

WakeClock& SystemWakeClock() {
    static PosixWakeClock clock;
    return clock;
}

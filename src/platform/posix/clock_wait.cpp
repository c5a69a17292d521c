// May include: <time.h>, <poll.h>, <sys/inotify.h>, <unistd.h>. CLOCK_BOOTTIME, which
// never steps and counts time suspended, and a wait on poll that the sleeps' stop wake,
// an inotify descriptor on the watched file's directory (its changes) or the time
// ends. poll's timeout does not count time suspended, so the remaining time is read
// from the clock again at every wake.
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
constexpr int64_t kLongestPoll = 60 * kMillisecondsPerSecond;
constexpr size_t kPathSize = 4096;  // PATH_MAX
// IN_ATTRIB too: a file made readable again (chmod) is a change the worker must see.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;

// The one watch of the system's clock: used by the worker's thread only.
int g_watchDescriptor = -1;
char g_fileName[kPathSize];

// True when the events waiting on the watch name the file (or were lost).
bool DrainNamesTheFile() {
    alignas(struct inotify_event) char buffer[4096];
    bool named = false;
    for (;;) {
        ssize_t length = read(g_watchDescriptor, buffer, sizeof buffer);
        if (length <= 0) return named;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
            const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // A lost queue or a watch the system removed (the directory went) may hide a change.
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) named = true;
            if (event->len > 0 && std::strcmp(event->name, g_fileName) == 0) named = true;
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
}

// The directory part of path ("." for none, "/" for the root) into directory.
bool SplitPath(const char* path, char* directory, const char** name) {
    const char* slash = std::strrchr(path, '/');
    *name = slash ? slash + 1 : path;
    size_t length = slash ? static_cast<size_t>(slash - path) : 0;
    if (length >= kPathSize || std::strlen(*name) >= kPathSize) return false;
    if (!slash) {
        std::strcpy(directory, ".");
    } else if (length == 0) {
        std::strcpy(directory, "/");
    } else {
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
    return true;
}

}  // namespace

int64_t PosixClock::SteadyMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
}

bool PosixClock::WatchFile(const char* path) {
    StopWatching();
    char directory[kPathSize];
    const char* name = nullptr;
    if (!SplitPath(path, directory, &name)) return false;
    int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return false;
    if (inotify_add_watch(descriptor, directory, kWatchedEvents) < 0) {
        close(descriptor);
        return false;
    }
    std::strcpy(g_fileName, name);
    g_watchDescriptor = descriptor;
    return true;
}

void PosixClock::StopWatching() {
    if (g_watchDescriptor >= 0) close(g_watchDescriptor);
    g_watchDescriptor = -1;
}

WakeReason PosixClock::Wait(int64_t milliseconds) {
    const int64_t start = SteadyMilliseconds();
    for (;;) {
        if (SleepsInterrupted()) return WakeReason::kStopped;
        int64_t remaining = milliseconds - (SteadyMilliseconds() - start);
        if (remaining <= 0) return WakeReason::kTimeUp;
        struct pollfd wakes[2] = {{SleepWakeDescriptor(), POLLIN, 0}, {g_watchDescriptor, POLLIN, 0}};
        int timeout = static_cast<int>(remaining < kLongestPoll ? remaining : kLongestPoll);
        int ready = poll(wakes, g_watchDescriptor >= 0 ? 2 : 1, timeout);
        // The full time asked has passed (poll never ends a timeout early): time up.
        if (ready == 0 && timeout == remaining) return WakeReason::kTimeUp;
        if (ready <= 0) continue;  // a round of a longer wait, or a signal (EINTR)
        if (wakes[0].revents != 0) {
            if (!SleepsInterrupted()) ResumeSleeps();  // a wake left over from a stop already cleared
            continue;
        }
        if (wakes[1].revents & POLLIN) {
            if (DrainNamesTheFile()) return WakeReason::kFileChanged;
        } else if (wakes[1].revents != 0) {
            StopWatching();  // a broken watch would wake every round
        }
    }
}

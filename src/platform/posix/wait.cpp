// May include: <poll.h>, <sys/inotify.h>, <unistd.h>. The worker's wait on poll that
// the sleeps' stop wake, the end of a followed process (the child signal's wake; a
// process of an earlier run is looked at every kEarlierLookAgainMilliseconds), an
// inotify descriptor on the watched file's directory (its changes) or the time ends.
// poll's timeout does not count time suspended, so the remaining time is read from the
// system's clock (CLOCK_BOOTTIME) again at every wake.
//
// The watch follows the file's path: inotify watches a directory, not a path, so when
// the directory is moved away or deleted its watch goes and the directory at the path
// is watched instead, as soon as there is one (looked for again at every round of a
// wait while there is none). The directory's own events tell of a move; its parent's
// tell of a deletion too, which a directory that a process still holds (the running
// program's own) does not report itself before it is gone for good.
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"
#include "platform/posix/process_ends.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kLongestPoll = 60 * kMillisecondsPerSecond;
// Only its parent learns at once that a process has ended.
constexpr int64_t kEarlierLookAgainMilliseconds = 1000;
constexpr size_t kPathSize = 4096;  // PATH_MAX
// IN_ATTRIB too: a file made readable again (chmod) is a change the worker must see.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;
// The directory itself moved away or deleted: the path names another directory, or none.
constexpr uint32_t kDirectoryEvents = IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kDirectoryWatchEvents = kFileEvents | kDirectoryEvents | IN_ONLYDIR;
// The directory's watch is gone (removed by the system, or by a move of ours).
constexpr uint32_t kWatchGone = kDirectoryEvents | IN_IGNORED | IN_UNMOUNT;
// In the parent, only what takes the directory's name away or gives it to another:
// writes there wake nothing.
constexpr uint32_t kParentWatchEvents = IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// The one watch of the system's waiter: used by the worker's thread only. While it
// follows a path, the descriptor stays open; the directory's watch is -1 while there
// is no directory at the path to watch, the parent's while it has none.
struct FileWatch {
    int descriptor = -1;
    int directoryWatch = -1;
    int parentWatch = -1;
    char directory[kPathSize];
    char fileName[kPathSize];
    char parent[kPathSize];
    char directoryName[kPathSize];  // empty: the directory has no parent to watch
};
FileWatch g_watch;

bool Following() {
    return g_watch.descriptor >= 0;
}

bool DirectoryMissing() {
    return Following() && g_watch.directoryWatch < 0;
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

// The parent of the directory and the directory's name in it; none for "." or "/".
void FindParent() {
    const char* name = nullptr;
    g_watch.directoryName[0] = '\0';
    if (std::strchr(g_watch.directory, '/') == nullptr || std::strcmp(g_watch.directory, "/") == 0) return;
    if (!SplitPath(g_watch.directory, g_watch.parent, &name)) return;
    std::strcpy(g_watch.directoryName, name);
}

// Puts a watch of path in *watch; the one there before goes unless it is the same.
void Rewatch(int* watch, const char* path, uint32_t events) {
    int added = inotify_add_watch(g_watch.descriptor, path, events);
    if (*watch >= 0 && added != *watch) inotify_rm_watch(g_watch.descriptor, *watch);
    *watch = added < 0 ? -1 : added;
}

// Watches the directory at the path, and its parent; true when the directory is
// watched (the same watches when they are of the same directories).
bool WatchDirectoryAtPath() {
    Rewatch(&g_watch.directoryWatch, g_watch.directory, kDirectoryWatchEvents);
    if (g_watch.directoryWatch < 0) return false;
    // Without the parent's watch, the directory's own events still tell of a move.
    if (g_watch.directoryName[0] != '\0') Rewatch(&g_watch.parentWatch, g_watch.parent, kParentWatchEvents);
    return true;
}

// What the events waiting on the descriptor tell.
struct Drained {
    bool namesTheFile = false;
    bool directoryGone = false;
};

bool Names(const struct inotify_event& event, const char* name) {
    return event.len > 0 && std::strcmp(event.name, name) == 0;
}

void NoteEvent(const struct inotify_event& event, Drained* drained) {
    // A lost queue may hide a change.
    if (event.mask & IN_Q_OVERFLOW) drained->namesTheFile = true;
    if (event.wd < 0) return;
    if (event.wd == g_watch.directoryWatch) {
        if (event.mask & kWatchGone) drained->directoryGone = true;
        if (Names(event, g_watch.fileName)) drained->namesTheFile = true;
    } else if (event.wd == g_watch.parentWatch) {
        if (event.mask & IN_IGNORED) g_watch.parentWatch = -1;
        if (Names(event, g_watch.directoryName)) drained->directoryGone = true;
    }
    // Other watches are ones given up already (a moved directory's): they tell nothing more.
}

Drained Drain() {
    alignas(struct inotify_event) char buffer[4096];
    Drained drained;
    for (;;) {
        ssize_t length = read(g_watch.descriptor, buffer, sizeof buffer);
        if (length <= 0) return drained;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
            const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            NoteEvent(*event, &drained);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
}

// True when the events name the file, were lost, or the directory went: then the
// directory at the path, when there is one, is watched instead, and the file at the
// path may be another one.
bool DrainNamesTheFile() {
    Drained drained = Drain();
    if (!drained.directoryGone) return drained.namesTheFile;
    WatchDirectoryAtPath();
    return true;
}

int PollTimeout(int64_t remaining) {
    int64_t longest = DirectoryMissing() ? kWatchLookAgainMilliseconds : kLongestPoll;
    if (FollowsEarlierProcesses() && kEarlierLookAgainMilliseconds < longest) longest = kEarlierLookAgainMilliseconds;
    return static_cast<int>(remaining < longest ? remaining : longest);
}

void DrainEndWake() {
    uint64_t count = 0;
    ssize_t drained = read(ProcessEndWakeDescriptor(), &count, sizeof count);
    (void)drained;  // nothing to drain (EAGAIN) is fine
}

}  // namespace

bool PosixWaiter::WatchFile(const char* path) {
    StopWatching();
    const char* name = nullptr;
    if (!SplitPath(path, g_watch.directory, &name)) return false;
    std::strcpy(g_watch.fileName, name);
    FindParent();
    g_watch.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_watch.descriptor < 0) return false;
    if (!WatchDirectoryAtPath()) {
        StopWatching();
        return false;
    }
    return true;
}

void PosixWaiter::StopWatching() {
    if (g_watch.descriptor >= 0) close(g_watch.descriptor);
    g_watch.descriptor = -1;
    g_watch.directoryWatch = -1;
    g_watch.parentWatch = -1;
}

WakeReason PosixWaiter::Wait(int64_t milliseconds) {
    Clock& clock = SystemClock();
    const int64_t start = clock.SteadyMilliseconds();
    for (;;) {
        if (SleepsInterrupted()) return WakeReason::kStopped;
        LookAtEarlierProcesses();
        if (ProcessEndsWaiting()) return WakeReason::kProcessEnded;
        int64_t remaining = milliseconds - (clock.SteadyMilliseconds() - start);
        if (remaining <= 0) return WakeReason::kTimeUp;
        // A directory made at the path again: the file there is new to the worker.
        if (DirectoryMissing() && WatchDirectoryAtPath()) return WakeReason::kFileChanged;
        // A descriptor of -1 (none) is passed over by poll.
        struct pollfd wakes[3] = {{SleepWakeDescriptor(), POLLIN, 0},
                                  {ProcessEndWakeDescriptor(), POLLIN, 0},
                                  {g_watch.descriptor, POLLIN, 0}};
        int timeout = PollTimeout(remaining);
        int ready = poll(wakes, Following() ? 3 : 2, timeout);
        // The full time asked has passed (poll never ends a timeout early): time up.
        if (ready == 0 && timeout == remaining) return WakeReason::kTimeUp;
        if (ready <= 0) continue;  // a round of a longer wait, or a signal (EINTR)
        if (wakes[0].revents != 0) {
            if (!SleepsInterrupted()) clock.ResumeSleeps();  // a wake left over from a stop already cleared
            continue;
        }
        if (wakes[1].revents != 0) {
            DrainEndWake();  // the end itself is seen at the top of the round
            continue;
        }
        if (wakes[2].revents & POLLIN) {
            if (DrainNamesTheFile()) return WakeReason::kFileChanged;
        } else if (wakes[2].revents != 0) {
            StopWatching();  // a broken watch would wake every round
        }
    }
}

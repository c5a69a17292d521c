// The worker's one watch and one wait: a wait that the earliest due time, a change of
// the watched file, the end of a followed process or a stop ends, and that says which.
#pragma once

#include <cstdint>

// Why a Wait ended.
enum class WakeReason {
    kTimeUp,
    // The watched file was written, created, renamed over or deleted, or its directory
    // went or one was made at its path again.
    kFileChanged,
    kStopped,  // Clock::InterruptSleeps was called (before or during the wait)
    // A process that the worker follows (ProcessStarter::StartFollowed) has ended,
    // and its end waits to be taken.
    kProcessEnded,
};

// How often a wait looks again for the watched file's directory while there is none
// at the path (it was moved away or deleted).
constexpr int64_t kWatchLookAgainMilliseconds = 1000;

class Waiter {
public:
    virtual ~Waiter() = default;

    // Starts reporting changes of the file at path: the system watches its directory
    // and names each changed file, so that changes of other files there end no wait.
    // False when the system gives no change notification (waits then end by their time
    // or a stop only). A later call replaces the file watched.
    // The watch follows the path: when the directory is moved away or deleted, the one
    // made at the path is watched (a wait then ends as for a change); while there is
    // none, waits look for it again every kWatchLookAgainMilliseconds.
    virtual bool WatchFile(const char*) { return false; }
    virtual void StopWatching() {}
    // Waits at most milliseconds, relative (no deadline is set on any clock); ends at
    // once on a change of the watched file, while an end of a followed process waits
    // to be taken, and, like a sleep, at the clock's InterruptSleeps: the stop that
    // ends the sleeps ends the waits too.
    // Callers keep each wait to a minute at most: the system's timeouts need not count
    // time suspended.
    virtual WakeReason Wait(int64_t milliseconds) = 0;
};

// The real one of this build.
Waiter& SystemWaiter();

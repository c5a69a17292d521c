// Calendar time and whole-second sleeps that a stop request ends at once; the clock
// that task times live on, and the worker's wait that a due time, a change of its
// file or a stop ends.
#pragma once

#include <cstdint>

// Why a Wait ended.
enum class WakeReason {
    kTimeUp,
    // The watched file was written, created, renamed over or deleted, or its directory
    // went or one was made at its path again.
    kFileChanged,
    kStopped,      // InterruptSleeps was called (before or during the wait)
    // A process that the worker follows (ProcessStarter::StartFollowed) has ended,
    // and its end waits to be taken.
    kProcessEnded,
};

// How often a wait looks again for the watched file's directory while there is none
// at the path (it was moved away or deleted).
constexpr int64_t kWatchLookAgainMilliseconds = 1000;

class Clock {
public:
    virtual ~Clock() = default;

    // The calendar time in whole seconds.
    virtual int64_t Now() = 0;
    virtual void SleepSeconds(uint32_t seconds) = 0;
    // Every SleepSeconds in progress and every later one returns at once. Safe to
    // call from any thread and, on POSIX, from a signal handler.
    virtual void InterruptSleeps() = 0;
    // Undoes InterruptSleeps: later sleeps last their full time again.
    virtual void ResumeSleeps() = 0;

    // Milliseconds on a clock that never steps (whatever happens to the calendar time)
    // and that counts time spent suspended; its zero is arbitrary. A clock of a test
    // that keeps calendar seconds only counts on those.
    virtual int64_t SteadyMilliseconds() { return Now() * 1000; }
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
    // to be taken, and, like a sleep, at InterruptSleeps.
    // Callers keep each wait to a minute at most: the system's timeouts need not count
    // time suspended. A clock that has no wait of its own sleeps whole seconds, rounded up.
    // (Inline, so that the tests, built with type information, find the class's.)
    virtual WakeReason Wait(int64_t milliseconds) {
        if (milliseconds > 0) SleepSeconds(static_cast<uint32_t>((milliseconds + 999) / 1000));
        return WakeReason::kTimeUp;
    }
};

// The one in use: a test's, else the system's.
Clock& CurrentClock();
// Puts replacement in place (null: the system's again) and returns the one it replaces.
Clock* SetClock(Clock* replacement);
// The real one of this build.
Clock& SystemClock();

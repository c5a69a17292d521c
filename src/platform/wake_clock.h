// The clock that task times live on, and the one wait the worker makes. Neutral
// values only: no system header may be included here or by any caller of this file.
#pragma once

#include <cstdint>

// Why a wait ended.
enum class WakeReason {
    kTimeUp,
    kFileChanged,  // the watched file was written, created, renamed over or deleted
    kStopped,      // InterruptWaits was called (before or during the wait)
};

class WakeClock {
public:
    virtual ~WakeClock() = default;
    // Milliseconds on a clock that never steps (whatever happens to the wall clock)
    // and that counts time spent suspended. Its zero is arbitrary.
    virtual int64_t Milliseconds() = 0;
    // Starts reporting changes of the file at path (the system watches its directory
    // and names the file, so that changes of other files there end no wait). False
    // when the system gives no change notification: waits then end by their time or
    // a stop only. A later call replaces the file watched.
    virtual bool WatchFile(const char* path) = 0;
    virtual void StopWatching() = 0;
    // Waits at most milliseconds (relative: no deadline is set on any clock); ends at
    // once on a change of the watched file or a stop. Callers keep each wait short
    // (a minute at most): the system's timeouts need not count time suspended.
    virtual WakeReason Wait(int64_t milliseconds) = 0;
    // Every Wait in progress and every later one returns kStopped at once, until
    // ResumeWaits. Safe to call from any thread and, on POSIX, from a signal handler.
    virtual void InterruptWaits() = 0;
    virtual void ResumeWaits() = 0;
};

// The one in use: a test's, else the system's.
WakeClock& CurrentWakeClock();
// A test puts its own in place (null: the system's again); returns the one replaced.
WakeClock* SetWakeClock(WakeClock* replacement);
// The real one of this build.
WakeClock& SystemWakeClock();

// Calendar time, whole-second sleeps that a stop request ends at once, and the clock
// that task times live on.
#pragma once

#include <cstdint>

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
};

// The real one of this build.
Clock& SystemClock();

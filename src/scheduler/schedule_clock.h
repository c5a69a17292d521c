// The scheduler's time: the clock that never steps and counts time suspended, read
// from its origin, the worker's start, so that delays end on whole seconds after it.
#pragma once

#include <cstdint>

#include "platform/clock.h"

class ScheduleClock {
public:
    // The origin is now.
    explicit ScheduleClock(Clock& clock) : clock_(clock), origin_(clock.SteadyMilliseconds()) {}
    int64_t Milliseconds() const { return clock_.SteadyMilliseconds() - origin_; }
    // Whole seconds since the origin: the unit of next-run times.
    int64_t Seconds() const;
    // The calendar time in whole seconds, for what people read.
    int64_t CalendarNow() const { return clock_.Now(); }

private:
    Clock& clock_;
    int64_t origin_;
};

#include "scheduler/schedule_clock.h"

namespace {
constexpr int64_t kMillisecondsPerSecond = 1000;
}

int64_t ScheduleClock::Seconds() const {
    int64_t milliseconds = Milliseconds();
    // Before the origin (a test's clock set back) still rounds towards the past.
    return milliseconds >= 0 ? milliseconds / kMillisecondsPerSecond
                             : -((-milliseconds + kMillisecondsPerSecond - 1) / kMillisecondsPerSecond);
}

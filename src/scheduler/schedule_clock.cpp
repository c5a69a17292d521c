#include "scheduler/schedule_clock.h"

#include "platform/clock.h"

namespace {
constexpr int64_t kMillisecondsPerSecond = 1000;
int64_t g_origin = 0;
}  // namespace

void RestartScheduleClock() {
    g_origin = CurrentClock().SteadyMilliseconds();
}

int64_t ScheduleMilliseconds() {
    return CurrentClock().SteadyMilliseconds() - g_origin;
}

int64_t ScheduleSeconds() {
    int64_t milliseconds = ScheduleMilliseconds();
    // Before the origin (a clock replaced in a test) still rounds towards the past.
    return milliseconds >= 0 ? milliseconds / kMillisecondsPerSecond
                             : -((-milliseconds + kMillisecondsPerSecond - 1) / kMillisecondsPerSecond);
}


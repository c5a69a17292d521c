// The scheduler's time: the clock that never steps and counts time suspended, read
// from its origin, the worker's start, so that delays end on whole seconds after it.
#pragma once

#include <cstdint>

// The origin becomes now.
void RestartScheduleClock();
int64_t ScheduleMilliseconds();
// Whole seconds since the origin: the unit of next-run times.
int64_t ScheduleSeconds();

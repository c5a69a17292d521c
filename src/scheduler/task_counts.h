// What became of a schedule's starts over a span of time: the heartbeat gives them
// for the span since the last one. Each count is filled where its fact is known: a
// start and a failed start by the worker as it starts a task, an end other than 0
// and a skip by what follows a started task to its end.
#pragma once

#include <cstdint>

struct TaskCounts {
    int64_t starts = 0;
    int64_t nonzeroEnds = 0;  // ends with an exit code other than 0
    int64_t skips = 0;        // due starts not made
    int64_t failedStarts = 0;
};

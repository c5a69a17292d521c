// When the heartbeat is due, on the scheduler's clock, and the counts it carries.
// Its count runs from the first load that asks for one: a reload, even one that
// changes the hours, keeps the time of the last heartbeat (or of that load), so a
// fleet that reloads often still beats. A heartbeat missed for a suspend is given
// once, and the next keeps the rhythm. A load without one stops it; a later load
// that asks for one again counts from that load.
#pragma once

#include <cstdint>

#include "scheduler/task_counts.h"

class Heartbeat {
public:
    // After every load taken: its hours (0: none), now in seconds.
    void AfterLoad(int32_t hours, int64_t now);
    // Seconds: when the next heartbeat is due; INT64_MAX when none is.
    int64_t DueAt() const;
    // When one is due at now: true, with the counts since the last one in *counts;
    // the counts start again and the next is due a period later than the last.
    bool Take(int64_t now, TaskCounts* counts);
    // The counts since the last heartbeat, for the worker to add to.
    TaskCounts& Counts() { return counts_; }

private:
    int64_t period_ = 0;  // seconds; 0: none
    int64_t last_ = 0;    // the last heartbeat, or the load it counts from
    TaskCounts counts_;
};

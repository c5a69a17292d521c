// A task's place: the time it starts next, on the scheduler's clock (whole seconds
// on the clock that never steps). One rule keeps it wherever it could be lost:
//  - at a reload, from the tasks of the previous schedule;
//  - at a restart, from the places the state file remembers;
//  - after a gap (a suspend, a paused machine), when the next start lies
//    intervals behind.
//
// The rule:
//  - a periodic task whose interval, first delay and command all equal those of a
//    known periodic task keeps that task's next start; duplicates pair up in order,
//    each known task with at most one task. A task that pairs with none counts its
//    first delay from the load. Places count only under the same unit: a caller
//    whose unit changed pairs nothing.
//  - a B task pairs with a known B task by its command alone; when the known one has
//    not run yet, the new one stays pending, due at the service's start plus its own
//    (new) delay: at once when that time has passed.
//  - an I task never pairs: it starts after every load.
//  - a periodic task that starts moves to the first time of its own grid (its due
//    time plus whole intervals) after now: after a gap it starts once, not once
//    for every interval missed, and keeps its rhythm.
#pragma once

#include <cstdint>

#include "foundation/limits.h"

enum class TaskKind : uint8_t {
    kPeriodic,
    kBoot,       // B: once after the service starts
    kEveryLoad,  // I: once after every load
};

// What identifies a task for keeping its place.
struct TaskKey {
    TaskKind kind;
    int32_t interval;     // seconds; 0 for a run-once task
    int32_t delay;        // seconds after the load before the first start
    const char* command;  // the resolved command line
};

// The known tasks whose places may be kept: a previous schedule, or remembered ones.
class KnownPlaces {
public:
    virtual ~KnownPlaces() = default;
    virtual int Count() const = 0;
    virtual TaskKey Key(int i) const = 0;
};

// Pairs tasks, in their order, with known tasks, each known task at most once.
class PlacePairing {
public:
    explicit PlacePairing(const KnownPlaces& known);
    // The known task that task keeps the place of (from now on paired), or -1 when
    // it pairs with none: the first unpaired known task with the same kind and, for
    // a periodic task, the same interval, delay and command, for a B task the same
    // command. An I task pairs with none.
    int Pair(const TaskKey& task);

private:
    const KnownPlaces& known_;
    bool paired_[kMaxTasks] = {};
};

// The next start of a periodic task of interval seconds that starts now for its
// place due: the first time of its grid, due plus whole intervals, after now.
int64_t NextPlaceAfterStart(int64_t due, int32_t interval, int64_t now);

// The place of a pending B task kept across a reload: the service's start plus its delay.
int64_t KeptBootPlace(int64_t serviceStart, int32_t delay);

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
//    first delay from the load. Places count only under the same unit and splay: a
//    caller whose unit or splay changed pairs nothing.
//  - a B task pairs with a known B task by its command alone; when the known one has
//    not run yet, the new one stays pending, due at the service's start plus its own
//    (new) delay and offset: at once when that time has passed.
//  - an I task never pairs: it starts after every load.
//  - a periodic task that starts late by the worker's own work alone (a long pass,
//    a late wake-up) moves on by one interval: every start is made, as soon as the
//    worker can, and the rhythm stays. One whose due time lies before the end of a
//    gap (a wait that lasted far longer than asked: a suspend, a paused machine),
//    or that is later than any pass explains, moves to the first time of its own
//    grid (its due time plus whole intervals) after now: it starts once, not once
//    for every interval missed, keeps its rhythm, and the starts it missed count as
//    dropped. After a stop, a remembered place that has passed gives one start too
//    (task_table.h), its missed starts dropped likewise.
#pragma once

#include <cstdint>

#include "foundation/limits.h"

enum class TaskKind : uint8_t {
    kPeriodic,
    kBoot,       // B: once after the service starts
    kEveryLoad,  // I: once after every load
};

// Task kinds as the state file and a task's splay offset name them.
constexpr char kStateKindPeriodic = 'P';
constexpr char kStateKindBoot = 'B';
constexpr char kStateKindLoad = 'I';

// What identifies a task for keeping its place.
struct TaskKey {
    TaskKind kind;
    int32_t interval;     // seconds; 0 for a run-once task
    int32_t delay;        // seconds after the load before the first start
    const char* command;  // the resolved command line
};

// The known tasks whose places may be kept: a previous schedule, or remembered ones,
// their next-run times on the scheduler's clock (schedule_clock.h).
class KnownPlaces {
public:
    virtual ~KnownPlaces() = default;
    // The unit and the splay (seconds) the known tasks were loaded under.
    virtual int32_t Unit() const = 0;
    virtual int32_t Splay() const = 0;
    virtual int Count() const = 0;
    virtual TaskKey Key(int i) const = 0;
    virtual int64_t NextRun(int i) const = 0;
    // A run-once task that started already.
    virtual bool HasRun(int i) const = 0;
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

    const KnownPlaces& Known() const { return known_; }

private:
    const KnownPlaces& known_;
    bool paired_[kMaxTasks] = {};
};

// What a new load brings to the rule: its unit and splay (seconds), and when the
// service started, on the scheduler's clock.
struct LoadBasis {
    int32_t unit;
    int32_t splay;
    int64_t serviceStart;
};

// The rule for one task of a new load, in the order of the load: true, with its
// next-run time in *nextRun, when it keeps a known task's place. offset: the task's
// offset within the new load's splay (seconds). A B task that keeps a place is
// pending (run-once, not run); one that pairs with a B task that ran is not given a
// place (it stays as the load made it). *paired (when not null): the known task it
// paired with, or -1, so that the caller can carry more of it over.
bool KeepPlace(PlacePairing* pairing, const TaskKey& task, int32_t offset, const LoadBasis& load, int64_t* nextRun,
               int* paired = nullptr);

// The next start of a periodic task of interval seconds that starts now for its
// place due: the first time of its grid, due plus whole intervals, after now.
int64_t NextPlaceAfterStart(int64_t due, int32_t interval, int64_t now);

// A wait that lasted longer than asked by more than this is a gap: the clock that the
// worker reads counts time suspended, and a busy machine wakes a worker late by far less.
constexpr int64_t kGapSlackMilliseconds = 2000;
// A start later than this after its due time is beyond catching up: a pass of the
// largest table, a few milliseconds a start on a loaded machine, takes seconds. It
// also bounds how far behind a machine that cannot keep up lets the tasks fall.
constexpr int64_t kCatchUpSeconds = 60;

// true when a wait asked for asked milliseconds and lasted lasted: a gap.
bool WaitWasGap(int64_t asked, int64_t lasted);

// The starts of a task's grid that one start made at now stands for beyond its own:
// the grid times after due up to now.
int64_t MissedStarts(int64_t due, int32_t interval, int64_t now);

// Where a periodic task that starts now for its place due moves, and how many of
// its starts that drops. gapEnd: when the last gap ended (seconds, as now).
struct StartPlace {
    int64_t next;
    int64_t dropped;
};
StartPlace PlaceAfterStart(int64_t due, int32_t interval, int64_t now, int64_t gapEnd);


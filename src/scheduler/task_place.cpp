#include "scheduler/task_place.h"

#include <cstring>

namespace {

bool SameTask(const TaskKey& a, const TaskKey& b) {
    if (a.kind != b.kind || std::strcmp(a.command, b.command) != 0) return false;
    switch (a.kind) {
    case TaskKind::kPeriodic:
        return a.interval == b.interval && a.delay == b.delay;
    case TaskKind::kBoot:
        return true;
    case TaskKind::kEveryLoad:
        return false;
    }
    return false;
}

}  // namespace

PlacePairing::PlacePairing(const KnownPlaces& known) : known_(known) {}

int PlacePairing::Pair(const TaskKey& task) {
    if (task.kind == TaskKind::kEveryLoad) return -1;
    // paired_ has kMaxTasks slots, so known tasks beyond that are not looked at.
    int count = known_.Count() < kMaxTasks ? known_.Count() : kMaxTasks;
    for (int i = 0; i < count; ++i) {
        if (paired_[i] || !SameTask(task, known_.Key(i))) continue;
        paired_[i] = true;
        return i;
    }
    return -1;
}

int64_t NextPlaceAfterStart(int64_t due, int32_t interval, int64_t now) {
    if (interval <= 0) return due;
    if (due > now) return due + interval;
    int64_t missed = (now - due) / interval;  // whole intervals since due
    // With due 100, interval 30 and now 175, missed is 2 and the result 190. When due equals now,
    // it is due plus one interval.
    return due + (missed + 1) * interval;
}

bool WaitWasGap(int64_t asked, int64_t lasted) {
    return lasted - asked > kGapSlackMilliseconds;
}

int64_t MissedStarts(int64_t due, int32_t interval, int64_t now) {
    if (interval <= 0 || due >= now) return 0;
    return (now - due) / interval;
}

StartPlace PlaceAfterStart(int64_t due, int32_t interval, int64_t now, int64_t gapEnd) {
    if (interval <= 0) return StartPlace{due, 0};
    bool gap = due < gapEnd || now - due >= kCatchUpSeconds;
    if (!gap) return StartPlace{due + interval, 0};
    return StartPlace{NextPlaceAfterStart(due, interval, now), MissedStarts(due, interval, now)};
}

bool KeepPlace(PlacePairing* pairing, const TaskKey& task, int32_t offset, const LoadBasis& load, int64_t* nextRun,
               int* paired) {
    const KnownPlaces& known = pairing->Known();
    if (paired) *paired = -1;
    if (task.kind == TaskKind::kPeriodic && (known.Unit() != load.unit || known.Splay() != load.splay)) return false;
    int match = pairing->Pair(task);
    if (paired) *paired = match;
    if (match < 0) return false;
    if (task.kind == TaskKind::kPeriodic) {
        *nextRun = known.NextRun(match);
        return true;
    }
    if (known.HasRun(match)) return false;
    *nextRun = load.serviceStart + task.delay + offset;
    return true;
}

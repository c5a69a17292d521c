#include "scheduler/task_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "config/config_reader.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/message_sink.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/task_digest.h"
#include "scheduler/task_entry.h"
#include "scheduler/task_listing.h"
#include "scheduler/task_place.h"
#include "scheduler/task_splay.h"

namespace {

// The tasks accepted so far in one load: what their entries gave.
struct AcceptedTasks {
    ScheduledTask tasks[kMaxTasks];
    int count = 0;
};

TaskKind KindOf(const TaskEntry& entry) {
    if (entry.bootOnly) return TaskKind::kBoot;
    return entry.interval == 0 ? TaskKind::kEveryLoad : TaskKind::kPeriodic;
}

// Adds one "task" value; false only when memory ran out.
bool AddTask(const char* value, int32_t unit, bool reload, KeptBasePath& basePath, EntryMessages messages,
             TextList* commands, AcceptedTasks* accepted) {
    if (accepted->count == kMaxTasks) {
        ReportMessage(messages.sink, MessageKind::kTable, messages.line, kMsgTooManyTasks, value);
        return true;
    }
    TaskEntry entry;
    if (!ReadTaskEntry(value, unit, reload, basePath, messages, &entry)) return true;
    if (!commands->Add(entry.command, entry.interval)) return false;
    ScheduledTask& task = accepted->tasks[accepted->count++];
    task = ScheduledTask{};
    task.delay = entry.delay;
    task.flags = entry.flags;
    task.line = messages.line;
    task.kind = KindOf(entry);
    return true;
}

// The "splay" entry of a load, read once the unit is known: none when value is null.
struct SplayEntry {
    const char* value = nullptr;
    int line = 0;
};

// The "overlap" entries of a load: the last one read sets the policy.
struct OverlapEntry {
    OverlapPolicy policy = OverlapPolicy::kAllow;
    bool given = false;
};

// Walks the entries in the reader's order, so a unit applies to the tasks after it.
bool ReadEntries(const ConfigReader& reader, bool reload, KeptBasePath& basePath, MessageSink& sink, int32_t* unit,
                 TextList* commands, AcceptedTasks* accepted, SplayEntry* splay, int32_t* heartbeatHours, OverlapEntry* overlap) {
    const TextList& keys = reader.Keys();
    const TextList& values = reader.Values();
    for (int i = 0; i < keys.Count(); ++i) {
        const char* value = values.CStr(i);
        const EntryMessages messages{sink, reader.EntryLine(i)};
        if (keys.At(i).Equals(kTaskKey)) {
            if (!AddTask(value, *unit, reload, basePath, messages, commands, accepted)) return false;
        } else if (keys.At(i).Equals(kUnitKey)) {
            *unit = ReadUnit(value, messages);
        } else if (keys.At(i).Equals(kSplayKey)) {
            *splay = SplayEntry{value, messages.line};
        } else if (keys.At(i).Equals(kHeartbeatKey)) {
            *heartbeatHours = ReadHeartbeat(value, messages);
        } else if (keys.At(i).Equals(kOverlapKey)) {
            overlap->policy = ReadOverlap(value, messages);
            overlap->given = true;
        }
    }
    return true;
}

// The splay of a load, in its unit's seconds; a refused value gives none. A splay
// longer than the shortest periodic interval is what only a check warns of.
int32_t ReadSplayEntry(const SplayEntry& entry, int32_t unit, const TextList& commands, const AcceptedTasks& accepted,
                       MessageSink& sink) {
    if (!entry.value) return 0;
    int32_t splay = ReadSplay(entry.value, unit, EntryMessages{sink, entry.line});
    int32_t shortest = 0;
    for (int i = 0; i < accepted.count; ++i) {
        int32_t interval = commands.Value(i);
        bool periodic = accepted.tasks[i].kind == TaskKind::kPeriodic;
        if (periodic && (shortest == 0 || interval < shortest)) shortest = interval;
    }
    if (shortest > 0 && splay > shortest) {
        ReportMessage(sink, MessageKind::kCheckWarning, entry.line, kSplayLongerWarning, splay, shortest);
    }
    return splay;
}

// Where the offsets come from: the splay, and the computer's shaped name when the load names one.
struct SplayBasis {
    char computerName[kComputerNameSize] = "";
    bool known = true;
    int32_t seconds = 0;
};

// The name is asked for only when there is a splay to spread over.
void ReadSplayBasis(const SplayEntry& entry, int32_t unit, const TextList& commands, const AcceptedTasks& accepted,
                    const LoadSettings* settings, FileSystem& files, MessageSink& sink, SplayBasis* splay) {
    splay->seconds = ReadSplayEntry(entry, unit, commands, accepted, sink);
    if (splay->seconds > 0) splay->known = SplayComputerName(files, settings, splay->computerName, sizeof splay->computerName);
}

// The accepted tasks, allocated at their exact count, each at its first place.
bool BuildTasks(const AcceptedTasks& accepted, const TextList& commands, const SplayBasis& splay, int64_t loadTime,
                ScheduledTask** tasks) {
    if (accepted.count == 0) return true;
    *tasks = static_cast<ScheduledTask*>(std::malloc(sizeof(ScheduledTask) * static_cast<size_t>(accepted.count)));
    if (!*tasks) return false;
    for (int i = 0; i < accepted.count; ++i) {
        ScheduledTask& task = (*tasks)[i];
        task = accepted.tasks[i];
        const TaskKey key{task.kind, commands.Value(i), task.delay, commands.CStr(i)};
        task.offset = splay.known ? SplayOffset(splay.computerName, key, splay.seconds) : 0;
        task.nextRun = loadTime + task.delay + task.offset;
        task.lastStart = TaskTable::kNeverStarted;
        task.dropped = 0;
        task.outcome = TaskOutcome{};
    }
    return true;
}

bool ReportOutOfMemory(MessageSink& sink) {
    ReportMessage(sink, MessageKind::kTable, 0, kMsgOutOfMemory);
    return false;
}

// The periodic tasks of an earlier run, as known places to pair with.
class RememberedPlaces : public KnownPlaces {
public:
    RememberedPlaces(int32_t unit, int32_t splay, const RememberedTask* tasks, int count)
        : unit_(unit), splay_(splay), tasks_(tasks), count_(count) {}
    int32_t Unit() const override { return unit_; }
    int32_t Splay() const override { return splay_; }
    int Count() const override { return count_; }
    TaskKey Key(int i) const override {
        return TaskKey{TaskKind::kPeriodic, tasks_[i].interval, tasks_[i].delay, tasks_[i].command};
    }
    int64_t NextRun(int i) const override { return tasks_[i].nextRun; }
    bool HasRun(int) const override { return false; }

private:
    int32_t unit_;
    int32_t splay_;
    const RememberedTask* tasks_;
    int count_;
};

// A remembered place that has passed is put on the last time of the task's grid at
// or before now: the task starts at the next pass, once, and keeps its rhythm; the
// starts between are dropped. One further than an interval ahead (a clock
// set back between two runs) is brought back to now plus one interval.
int64_t ResumedNextRun(int64_t remembered, int32_t interval, int64_t now) {
    if (remembered > now + interval) return now + interval;
    if (remembered >= now) return remembered;
    return NextPlaceAfterStart(remembered, interval, now) - interval;
}

}  // namespace

TaskTable::~TaskTable() {
    Clear();
}

void TaskTable::Free(Schedule* schedule) {
    schedule->commands.Clear();
    std::free(schedule->tasks);
    schedule->tasks = nullptr;
    schedule->unit = kDefaultUnit;
    schedule->splay = 0;
    schedule->overlap = OverlapPolicy::kAllow;
    schedule->overlapGiven = false;
    schedule->offsetsKnown = true;
    schedule->heartbeatHours = 0;
    schedule->fileDigest[0] = '\0';
    schedule->variantDigest[0] = '\0';
}

void TaskTable::Clear() {
    DropPrepared();
    Free(&InUse());
}

bool TaskTable::IsBootTask(int i) const {
    return InUse().tasks[i].kind == TaskKind::kBoot;
}

bool TaskTable::Load(const char* path, bool reload, const LoadSettings* settings) {
    if (!Prepare(path, reload, settings)) return false;
    TakePrepared();
    return true;
}

bool TaskTable::Prepare(const char* path, bool reload, const LoadSettings* settings) {
    DropPrepared();
    ConfigReader reader(sink_, platform_);
    reader.UseSettings(settings);
    readerRefusal_ = 0;
    if (!reader.Load(path)) {
        readerRefusal_ = reader.RefusalCode();
        return false;
    }
    // A file read without all its entries is no schedule to run.
    if (reader.OutOfMemory()) return ReportOutOfMemory(sink_);
    Schedule& next = Prepared();
    AcceptedTasks* accepted = new (std::nothrow) AcceptedTasks;
    SplayEntry splayEntry;
    SplayBasis splay;
    OverlapEntry overlap;
    bool built = accepted && ReadEntries(reader, reload, basePath_, sink_, &next.unit, &next.commands, accepted, &splayEntry,
                                         &next.heartbeatHours, &overlap);
    if (built) ReadSplayBasis(splayEntry, next.unit, next.commands, *accepted, settings, platform_.files, sink_, &splay);
    next.splay = splay.seconds;
    next.overlap = overlap.policy;
    next.overlapGiven = overlap.given;
    next.offsetsKnown = splay.known;
    next.loadTime = clock_.Seconds();
    next.firstLoad = !reload;
    built = built && BuildTasks(*accepted, next.commands, splay, next.loadTime, &next.tasks);
    delete accepted;
    if (!built) {
        Free(&next);
        return ReportOutOfMemory(sink_);
    }
    NoteDigests(reader.FileDigest(), &next);
    prepared_ = true;
    return true;
}

void TaskTable::NoteDigests(const char* fileDigest, Schedule* schedule) {
    std::memcpy(schedule->fileDigest, fileDigest, sizeof schedule->fileDigest);
    VariantHash variant(schedule->unit);
    for (int i = 0; i < schedule->commands.Count(); ++i) variant.AddTask(KeyOf(*schedule, i));
    variant.FinishHex(schedule->variantDigest);
}

TaskKey TaskTable::KeyOf(const Schedule& schedule, int i) {
    const ScheduledTask& task = schedule.tasks[i];
    return TaskKey{task.kind, schedule.commands.Value(i), task.delay, schedule.commands.CStr(i)};
}

// The tasks of a schedule as known places.
class TaskTable::PlacesOf : public KnownPlaces {
public:
    explicit PlacesOf(const Schedule& schedule) : schedule_(schedule) {}
    int32_t Unit() const override { return schedule_.unit; }
    int32_t Splay() const override { return schedule_.splay; }
    int Count() const override { return schedule_.commands.Count(); }
    TaskKey Key(int i) const override { return KeyOf(schedule_, i); }
    int64_t NextRun(int i) const override { return schedule_.tasks[i].nextRun; }
    bool HasRun(int i) const override { return (schedule_.tasks[i].flags & kHasRun) != 0; }

private:
    const Schedule& schedule_;
};

// A reload gives every B task the state kSpent; it is kPending again when it keeps a
// place. A B task of a first load (kPending) runs anyway and keeps none. A task that
// pairs carries its last start over, also a B task that ran and stays spent.
void TaskTable::KeepPlaces(const Schedule& previous, Schedule* next) const {
    PlacesOf known(previous);
    PlacePairing pairing(known);
    const LoadBasis load{next->unit, next->splay, serviceStart_};
    for (int i = 0; i < next->commands.Count(); ++i) {
        ScheduledTask& task = next->tasks[i];
        TaskKey key = KeyOf(*next, i);
        if (key.kind == TaskKind::kBoot && task.flags != kSpent) continue;
        int64_t place = 0;
        int match = -1;
        bool kept = KeepPlace(&pairing, key, task.offset, load, &place, &match);
        if (match >= 0) {
            task.lastStart = previous.tasks[match].lastStart;
            task.dropped = previous.tasks[match].dropped;
            task.outcome = previous.tasks[match].outcome.Kept();
        }
        if (!kept) continue;
        task.nextRun = place;
        if (key.kind == TaskKind::kBoot) task.flags = kPending;
    }
}

void TaskTable::TakePrepared() {
    if (!prepared_) return;
    Schedule& next = Prepared();
    if (next.firstLoad) {
        serviceStart_ = next.loadTime;
    } else {
        KeepPlaces(InUse(), &next);
    }
    Free(&InUse());
    current_ = 1 - current_;
    prepared_ = false;
    if (ConsoleMode()) PrintTaskListing(ConsoleStream(), *this, InUse().loadTime);
}

void TaskTable::ResumePrepared(int32_t rememberedUnit, int32_t rememberedSplay, const RememberedTask* remembered,
                               int count, int64_t now) {
    if (!prepared_ || rememberedUnit != Prepared().unit || rememberedSplay != Prepared().splay) return;
    Schedule& next = Prepared();
    RememberedPlaces known(rememberedUnit, rememberedSplay, remembered, count);
    PlacePairing pairing(known);
    const LoadBasis load{next.unit, next.splay, serviceStart_};
    for (int i = 0; i < next.commands.Count(); ++i) {
        ScheduledTask& task = next.tasks[i];
        if (task.kind != TaskKind::kPeriodic) continue;
        int64_t place = 0;
        int match = -1;
        if (!KeepPlace(&pairing, KeyOf(next, i), task.offset, load, &place, &match)) continue;
        int32_t interval = next.commands.Value(i);
        task.nextRun = ResumedNextRun(place, interval, now);
        task.lastStart = remembered[match].lastStart;
        task.dropped = remembered[match].dropped + MissedStarts(place, interval, now);
        task.outcome = remembered[match].outcome.Kept();
    }
}

void TaskTable::DropPrepared() {
    if (prepared_) Free(&Prepared());
    prepared_ = false;
}

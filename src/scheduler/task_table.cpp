#include "scheduler/task_table.h"

#include <cstdlib>
#include <new>

#include "config/config_reader.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/task_entry.h"
#include "scheduler/task_listing.h"

namespace {

// Delays, flags and kinds of the tasks accepted so far in one load.
struct AcceptedTasks {
    int32_t delays[kMaxTasks];
    int32_t flags[kMaxTasks];
    TaskKind kinds[kMaxTasks];
    int count = 0;
};

TaskKind KindOf(const TaskEntry& entry) {
    if (entry.bootOnly) return TaskKind::kBoot;
    return entry.interval == 0 ? TaskKind::kEveryLoad : TaskKind::kPeriodic;
}

// Adds one "task" value; false only when memory ran out.
bool AddTask(const char* value, int32_t unit, bool reload, TextList* commands, AcceptedTasks* accepted) {
    if (accepted->count == kMaxTasks) {
        ConsoleEcho(LogMessage(kMsgTooManyTasks, value));
        return true;
    }
    TaskEntry entry;
    if (!ReadTaskEntry(value, unit, reload, &entry)) return true;
    if (!commands->Add(entry.command, entry.interval)) return false;
    accepted->delays[accepted->count] = entry.delay;
    accepted->flags[accepted->count] = entry.flags;
    accepted->kinds[accepted->count] = KindOf(entry);
    ++accepted->count;
    return true;
}

// Walks the entries in the reader's order, so a unit applies to the tasks after it.
bool ReadEntries(const ConfigReader& reader, bool reload, int32_t* unit, TextList* commands,
                 AcceptedTasks* accepted) {
    const TextList& keys = reader.Keys();
    const TextList& values = reader.Values();
    for (int i = 0; i < keys.Count(); ++i) {
        const char* value = values.CStr(i);
        if (keys.At(i).Equals(kTaskKey)) {
            if (!AddTask(value, *unit, reload, commands, accepted)) return false;
        } else if (keys.At(i).Equals(kUnitKey)) {
            *unit = ReadUnit(value);
        }
    }
    return true;
}

// The per-task arrays of the accepted tasks, allocated at their exact count.
struct TaskArrays {
    int64_t* nextRun = nullptr;
    int32_t* flags = nullptr;
    int32_t* delays = nullptr;
    TaskKind* kinds = nullptr;
};

template <typename T>
T* AllocateArray(size_t count) {
    return static_cast<T*>(std::malloc(sizeof(T) * count));
}

bool BuildArrays(const AcceptedTasks& accepted, int64_t loadTime, TaskArrays* arrays) {
    if (accepted.count == 0) return true;
    size_t count = static_cast<size_t>(accepted.count);
    arrays->nextRun = AllocateArray<int64_t>(count);
    arrays->flags = AllocateArray<int32_t>(count);
    arrays->delays = AllocateArray<int32_t>(count);
    arrays->kinds = AllocateArray<TaskKind>(count);
    if (!arrays->nextRun || !arrays->flags || !arrays->delays || !arrays->kinds) return false;
    for (int i = 0; i < accepted.count; ++i) {
        arrays->nextRun[i] = loadTime + accepted.delays[i];
        arrays->flags[i] = accepted.flags[i];
        arrays->delays[i] = accepted.delays[i];
        arrays->kinds[i] = accepted.kinds[i];
    }
    return true;
}

bool ReportOutOfMemory() {
    ConsoleEcho(LogMessage(kMsgOutOfMemory));
    return false;
}

}  // namespace

TaskTable::~TaskTable() {
    Clear();
}

void TaskTable::Free(Schedule* schedule) {
    schedule->commands.Clear();
    std::free(schedule->nextRun);
    schedule->nextRun = nullptr;
    std::free(schedule->flags);
    schedule->flags = nullptr;
    std::free(schedule->delays);
    schedule->delays = nullptr;
    std::free(schedule->kinds);
    schedule->kinds = nullptr;
    schedule->unit = kDefaultUnit;
}

void TaskTable::Clear() {
    DropPrepared();
    Free(&InUse());
}

bool TaskTable::IsDue(int i, int64_t now) const {
    const int32_t spent = kRunOnce | kHasRun;
    return (Flags(i) & spent) != spent && NextRun(i) <= now;
}

bool TaskTable::Load(const char* path, bool reload, const LoadSettings* settings) {
    if (!Prepare(path, reload, settings)) return false;
    TakePrepared();
    return true;
}

bool TaskTable::Prepare(const char* path, bool reload, const LoadSettings* settings) {
    DropPrepared();
    ConfigReader reader;
    reader.UseSettings(settings);
    if (!reader.Load(path)) return false;
    // A file read without all its entries is no schedule to run.
    if (reader.OutOfMemory()) return ReportOutOfMemory();
    Schedule& next = Prepared();
    TaskArrays arrays;
    AcceptedTasks* accepted = new (std::nothrow) AcceptedTasks;
    bool built = accepted && ReadEntries(reader, reload, &next.unit, &next.commands, accepted);
    next.loadTime = ScheduleSeconds();
    next.firstLoad = !reload;
    built = built && BuildArrays(*accepted, next.loadTime, &arrays);
    delete accepted;
    next.nextRun = arrays.nextRun;
    next.flags = arrays.flags;
    next.delays = arrays.delays;
    next.kinds = arrays.kinds;
    if (!built) {
        Free(&next);
        return ReportOutOfMemory();
    }
    prepared_ = true;
    return true;
}

TaskKey TaskTable::KeyOf(const Schedule& schedule, int i) {
    return TaskKey{schedule.kinds[i], schedule.commands.Value(i), schedule.delays[i], schedule.commands.CStr(i)};
}

TaskKey TaskTable::Key(int i) const {
    return KeyOf(InUse(), i);
}

// The tasks of a schedule as known places.
class TaskTable::PlacesOf : public KnownPlaces {
public:
    explicit PlacesOf(const Schedule& schedule) : schedule_(schedule) {}
    int32_t Unit() const override { return schedule_.unit; }
    int Count() const override { return schedule_.commands.Count(); }
    TaskKey Key(int i) const override { return KeyOf(schedule_, i); }
    int64_t NextRun(int i) const override { return schedule_.nextRun[i]; }
    bool HasRun(int i) const override { return (schedule_.flags[i] & kHasRun) != 0; }

private:
    const Schedule& schedule_;
};

// A reload gives every B task flags 6 (spent); it is pending again (flags 2) when it
// keeps a place. A B task of a first load (flags 2) runs anyway and keeps none.
void TaskTable::KeepPlaces(const KnownPlaces& known, Schedule* next) const {
    PlacePairing pairing(known);
    for (int i = 0; i < next->commands.Count(); ++i) {
        TaskKey key = KeyOf(*next, i);
        if (key.kind == TaskKind::kBoot && next->flags[i] != (kRunOnce | kHasRun)) continue;
        int64_t place = 0;
        if (!KeepPlace(&pairing, key, next->unit, serviceStart_, &place)) continue;
        next->nextRun[i] = place;
        if (key.kind == TaskKind::kBoot) next->flags[i] = kRunOnce;
    }
}

void TaskTable::KeepPreparedPlaces(const KnownPlaces& known) {
    if (prepared_) KeepPlaces(known, &Prepared());
}

void TaskTable::TakePrepared() {
    if (!prepared_) return;
    Schedule& next = Prepared();
    if (next.firstLoad) {
        serviceStart_ = next.loadTime;
    } else {
        KeepPlaces(PlacesOf(InUse()), &next);
    }
    Free(&InUse());
    current_ = 1 - current_;
    prepared_ = false;
    if (ConsoleMode()) PrintTaskListing(*this, InUse().loadTime);
}

void TaskTable::DropPrepared() {
    if (prepared_) Free(&Prepared());
    prepared_ = false;
}

#include "scheduler/task_table.h"

#include <cstdlib>
#include <new>

#include "config/config_reader.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/message_sink.h"
#include "platform/clock.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/task_entry.h"
#include "scheduler/task_listing.h"
#include "scheduler/task_place.h"

namespace {

// Delays, flags and lines of the tasks accepted so far in one load.
struct AcceptedTasks {
    int32_t delays[kMaxTasks];
    int32_t flags[kMaxTasks];
    int32_t lines[kMaxTasks];
    int count = 0;
};

// The lists a load fills: the commands, and the B tasks' values (a reload pairs them up).
struct TaskLists {
    TextList* commands;
    TextList* bootTasks;
};

// Adds one "task" value; false only when memory ran out.
bool AddTask(const char* value, int32_t unit, bool reload, EntryMessages messages, TaskLists lists,
             AcceptedTasks* accepted) {
    if (accepted->count == kMaxTasks) {
        ReportMessage(messages.sink, MessageKind::kTable, messages.line, kMsgTooManyTasks, value);
        return true;
    }
    TaskEntry entry;
    if (!ReadTaskEntry(value, unit, reload, messages, &entry)) return true;
    if (entry.bootOnly && !lists.bootTasks->Add(value, accepted->count)) return false;
    if (!lists.commands->Add(entry.command, entry.interval)) return false;
    accepted->delays[accepted->count] = entry.delay;
    accepted->flags[accepted->count] = entry.flags;
    accepted->lines[accepted->count] = messages.line;
    ++accepted->count;
    return true;
}

// Walks the entries in the reader's order, so a unit applies to the tasks after it.
bool ReadEntries(const ConfigReader& reader, bool reload, MessageSink& sink, int32_t* unit, TaskLists lists,
                 AcceptedTasks* accepted) {
    const TextList& keys = reader.Keys();
    const TextList& values = reader.Values();
    for (int i = 0; i < keys.Count(); ++i) {
        const char* value = values.CStr(i);
        const EntryMessages messages{sink, reader.EntryLine(i)};
        if (keys.At(i).Equals(kTaskKey)) {
            if (!AddTask(value, *unit, reload, messages, lists, accepted)) return false;
        } else if (keys.At(i).Equals(kUnitKey)) {
            *unit = ReadUnit(value, messages);
        }
    }
    return true;
}

// Next-run times, flags and lines of the accepted tasks, allocated at their exact count.
struct TaskArrays {
    int64_t* nextRun = nullptr;
    int32_t* flags = nullptr;
    int32_t* lines = nullptr;
    int32_t* delays = nullptr;
    int64_t* lastStart = nullptr;
};

bool BuildArrays(const AcceptedTasks& accepted, int64_t loadTime, TaskArrays* arrays) {
    if (accepted.count == 0) return true;
    size_t count = static_cast<size_t>(accepted.count);
    arrays->nextRun = static_cast<int64_t*>(std::malloc(sizeof(int64_t) * count));
    arrays->flags = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * count));
    arrays->lines = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * count));
    arrays->delays = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * count));
    arrays->lastStart = static_cast<int64_t*>(std::malloc(sizeof(int64_t) * count));
    if (!arrays->nextRun || !arrays->flags || !arrays->lines || !arrays->delays || !arrays->lastStart) return false;
    for (int i = 0; i < accepted.count; ++i) {
        arrays->nextRun[i] = loadTime + accepted.delays[i];
        arrays->flags[i] = accepted.flags[i];
        arrays->lines[i] = accepted.lines[i];
        arrays->delays[i] = accepted.delays[i];
        arrays->lastStart[i] = TaskTable::kNeverStarted;
    }
    return true;
}

bool ReportOutOfMemory(MessageSink& sink) {
    ReportMessage(sink, MessageKind::kTable, 0, kMsgOutOfMemory);
    return false;
}

// Index of the first B task of tasks with value text, not yet paired; -1 when none.
int FindUnpaired(const TextList& tasks, const char* value, const bool* paired) {
    for (int i = 0; i < tasks.Count(); ++i) {
        if (!paired[i] && tasks.At(i).Equals(value)) return i;
    }
    return -1;
}

// The periodic tasks of an earlier run, as known places to pair with.
class RememberedPlaces : public KnownPlaces {
public:
    RememberedPlaces(const RememberedTask* tasks, int count) : tasks_(tasks), count_(count) {}
    int Count() const override { return count_; }
    TaskKey Key(int i) const override {
        return TaskKey{TaskKind::kPeriodic, tasks_[i].interval, tasks_[i].delay, tasks_[i].command};
    }

private:
    const RememberedTask* tasks_;
    int count_;
};

// A remembered place that has passed is put on the last time of the task's grid at
// or before now: the task starts at the next pass, once, and that start moves it to
// the first time of its grid after now. One further than an interval ahead (a clock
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
    schedule->bootTasks.Clear();
    std::free(schedule->nextRun);
    schedule->nextRun = nullptr;
    std::free(schedule->flags);
    schedule->flags = nullptr;
    std::free(schedule->lines);
    schedule->lines = nullptr;
    std::free(schedule->delays);
    schedule->delays = nullptr;
    std::free(schedule->lastStart);
    schedule->lastStart = nullptr;
    schedule->unit = kDefaultUnit;
}

void TaskTable::Clear() {
    DropPrepared();
    Free(&InUse());
}

bool TaskTable::IsDue(int i, int64_t now) const {
    return (Flags(i) & kSpent) != kSpent && NextRun(i) <= now;
}

bool TaskTable::IsBootTask(int i) const {
    const TextList& boot = InUse().bootTasks;
    for (int b = 0; b < boot.Count(); ++b) {
        if (boot.Value(b) == i) return true;
    }
    return false;
}

bool TaskTable::Load(const char* path, bool reload, const LoadSettings* settings) {
    if (!Prepare(path, reload, settings)) return false;
    TakePrepared();
    return true;
}

bool TaskTable::Prepare(const char* path, bool reload, const LoadSettings* settings) {
    DropPrepared();
    ConfigReader reader(sink_);
    reader.UseSettings(settings);
    readerRefusal_ = 0;
    if (!reader.Load(path)) {
        readerRefusal_ = reader.RefusalCode();
        return false;
    }
    // A file read without all its entries is no schedule to run.
    if (reader.OutOfMemory()) return ReportOutOfMemory(sink_);
    Schedule& next = Prepared();
    TaskArrays arrays;
    AcceptedTasks* accepted = new (std::nothrow) AcceptedTasks;
    bool built =
        accepted && ReadEntries(reader, reload, sink_, &next.unit, {&next.commands, &next.bootTasks}, accepted);
    next.loadTime = CurrentClock().Now();
    built = built && BuildArrays(*accepted, next.loadTime, &arrays);
    delete accepted;
    next.nextRun = arrays.nextRun;
    next.flags = arrays.flags;
    next.lines = arrays.lines;
    next.delays = arrays.delays;
    next.lastStart = arrays.lastStart;
    if (!built) {
        Free(&next);
        return ReportOutOfMemory(sink_);
    }
    prepared_ = true;
    return true;
}

// A reload gives every B task the state kSpent; it is kPending again when the B task
// of the same value that it pairs with, in order, had not run yet.
void TaskTable::TakePrepared() {
    if (!prepared_) return;
    Schedule& previous = InUse();
    Schedule& next = Prepared();
    bool paired[kMaxTasks] = {};
    for (int b = 0; b < next.bootTasks.Count(); ++b) {
        int task = next.bootTasks.Value(b);
        if (next.flags[task] != kSpent) continue;  // a first load: not spent
        int match = FindUnpaired(previous.bootTasks, next.bootTasks.CStr(b), paired);
        if (match < 0) continue;
        paired[match] = true;
        int old = previous.bootTasks.Value(match);
        next.lastStart[task] = previous.lastStart[old];
        if (previous.flags[old] & kHasRun) continue;
        next.nextRun[task] = previous.nextRun[old];
        next.flags[task] = kPending;
    }
    Free(&previous);
    current_ = 1 - current_;
    prepared_ = false;
    if (ConsoleMode()) PrintTaskListing(ConsoleStream(), *this, InUse().loadTime);
}

void TaskTable::ResumePrepared(int32_t rememberedUnit, const RememberedTask* remembered, int count, int64_t now) {
    if (!prepared_ || rememberedUnit != Prepared().unit) return;
    Schedule& next = Prepared();
    RememberedPlaces known(remembered, count);
    PlacePairing pairing(known);
    for (int i = 0; i < next.commands.Count(); ++i) {
        if (next.flags[i] & kRunOnce) continue;
        int32_t interval = next.commands.Value(i);
        int match = pairing.Pair(TaskKey{TaskKind::kPeriodic, interval, next.delays[i], next.commands.CStr(i)});
        if (match < 0) continue;
        next.nextRun[i] = ResumedNextRun(remembered[match].nextRun, interval, now);
        next.lastStart[i] = remembered[match].lastStart;
    }
}

void TaskTable::DropPrepared() {
    if (prepared_) Free(&Prepared());
    prepared_ = false;
}

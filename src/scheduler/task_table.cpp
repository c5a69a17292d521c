#include "scheduler/task_table.h"

#include <cstdlib>
#include <new>

#include "config/config_reader.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "platform/platform.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/task_entry.h"
#include "scheduler/task_listing.h"

namespace {

// Delays and flags of the tasks accepted so far in one load.
struct AcceptedTasks {
    int32_t delays[kMaxTasks];
    int32_t flags[kMaxTasks];
    int count = 0;
};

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

// Next-run times and flags of the accepted tasks, allocated at their exact count.
struct TaskArrays {
    int64_t* nextRun = nullptr;
    int32_t* flags = nullptr;
};

bool BuildArrays(const AcceptedTasks& accepted, int64_t loadTime, TaskArrays* arrays) {
    if (accepted.count == 0) return true;
    size_t count = static_cast<size_t>(accepted.count);
    arrays->nextRun = static_cast<int64_t*>(std::malloc(sizeof(int64_t) * count));
    arrays->flags = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * count));
    if (!arrays->nextRun || !arrays->flags) return false;
    for (int i = 0; i < accepted.count; ++i) {
        arrays->nextRun[i] = loadTime + accepted.delays[i];
        arrays->flags[i] = accepted.flags[i];
    }
    return true;
}

void FreeArrays(TaskArrays* arrays) {
    std::free(arrays->nextRun);
    std::free(arrays->flags);
    *arrays = TaskArrays{};
}

bool ReportOutOfMemory() {
    ConsoleEcho(LogMessage(kMsgOutOfMemory));
    return false;
}

}  // namespace

TaskTable::~TaskTable() {
    Clear();
}

void TaskTable::Clear() {
    lists_[0].Clear();
    lists_[1].Clear();
    std::free(nextRun_);
    nextRun_ = nullptr;
    std::free(flags_);
    flags_ = nullptr;
    unit_ = kDefaultUnit;
}

bool TaskTable::IsDue(int i, int64_t now) const {
    const int32_t spent = kRunOnce | kHasRun;
    return (flags_[i] & spent) != spent && nextRun_[i] <= now;
}

// The new schedule is built beside the one in use and replaces it only when
// complete: a load that fails, for want of the file or of memory, changes nothing.
bool TaskTable::Load(const char* path, bool reload, const LoadSettings* settings) {
    ConfigReader reader;
    reader.UseSettings(settings);
    if (!reader.Load(path)) return false;
    // A file read without all its entries is no schedule to run.
    if (reader.OutOfMemory()) return ReportOutOfMemory();
    TextList& commands = lists_[1 - current_];
    commands.Clear();
    int32_t unit = kDefaultUnit;
    TaskArrays arrays;
    AcceptedTasks* accepted = new (std::nothrow) AcceptedTasks;
    bool built = accepted && ReadEntries(reader, reload, &unit, &commands, accepted);
    int64_t loadTime = CurrentPlatform().Now();
    built = built && BuildArrays(*accepted, loadTime, &arrays);
    delete accepted;
    if (!built) {
        commands.Clear();
        FreeArrays(&arrays);
        return ReportOutOfMemory();
    }
    lists_[current_].Clear();
    std::free(nextRun_);
    std::free(flags_);
    current_ = 1 - current_;
    unit_ = unit;
    nextRun_ = arrays.nextRun;
    flags_ = arrays.flags;
    loadTime_ = loadTime;
    if (ConsoleMode()) PrintTaskListing(*this, loadTime);
    return true;
}

// The state file that a running program keeps beside the executable: where each
// task of the schedule in use stands, for `status` to show and for the next start
// to resume from. It never changes what the schedule is.
// Only one process of a directory writes its state file: the one that holds the
// lock beside it. Another says once that it does not write it, and tries for the
// lock at each of its writes, so that it writes once the holder has ended. Where no
// lock can be had, every process writes, as without one.
#pragma once

#include <cstdint>

#include "foundation/text.h"
#include "platform/file_system.h"
#include "scheduler/scheduler_run.h"
#include "scheduler/state_record.h"

class FileStamp;
class MessageSink;
class TaskTable;

class StateKeeper {
public:
    // The keeper's messages go to sink; it works through run. Both must outlive it.
    StateKeeper(MessageSink& sink, const SchedulerRun& run) : sink_(sink), run_(run) {}
    ~StateKeeper();
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    // At the first load, before the prepared schedule is taken: its periodic tasks
    // resume their remembered places. The file is read once: a missing file is
    // silent, an unreadable or malformed one is reported once and ignored. One that
    // another process holds is read again until heldReadUntil (milliseconds on the
    // scheduler's clock) at most.
    void ResumePrepared(TaskTable* table, int64_t heldReadUntil);
    // After every load taken into use. A failed write is reported once per load.
    void AfterLoad(const TaskTable& table, const char* schedulePath, const FileStamp& stamp);
    // After a pass that started at least one task, and after every pass while WriteHeld().
    void AfterStarts(const TaskTable& table);
    // The last write was refused because another process holds the file open without
    // sharing it: the next pass writes again.
    bool WriteHeld() const { return writeHeld_; }

private:
    bool BuildPath();
    void Write(const TaskTable& table);
    bool MayWrite();
    void WriteMetrics(const TaskTable& table, int64_t wallOffset);

    MessageSink& sink_;
    const SchedulerRun& run_;
    Text statePath_;
    Text schedulePath_;
    StateHeader header_;
    bool remembered_ = false;
    bool writeFailureReported_ = false;
    bool writeHeld_ = false;
    Text metricsPath_;
    bool metricsFailureReported_ = false;
    Text lockPath_;
    LockHandle lock_ = kNoLock;
    bool heldElsewhereReported_ = false;
};

// The state file of the executable: the base path followed by ".state".
bool BuildStatePath(FileSystem& files, Text* path);
// The metrics file beside it: the base path followed by ".prom".
bool BuildMetricsPath(FileSystem& files, Text* path);
// Task times are kept on a clock that never steps; the state file holds wall-clock
// times. Adding this to a task time gives its wall-clock time now.
int64_t WallClockOffset(const ScheduleClock& clock);

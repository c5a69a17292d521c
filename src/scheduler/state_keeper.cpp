#include "scheduler/state_keeper.h"

#include <cstring>
#include <new>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/message_sink.h"
#include "platform/error_codes.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_identity.h"
#include "platform/process_starter.h"
#include "scheduler/file_stamp.h"
#include "scheduler/metrics_format.h"
#include "scheduler/metrics_texts.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/state_format.h"
#include "scheduler/state_read_patience.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_texts.h"
#include "scheduler/task_table.h"

namespace {

// Task times: the scheduler's clock, which never steps.
int64_t TaskClockNow() {
    return ScheduleSeconds();
}

void ReportReadFailure(MessageSink& sink, const char* path, const StateReadResult& result) {
    if (result.outcome == StateOutcome::kUnreadable) {
        char text[kErrorTextSize];
        ReportMessage(sink, MessageKind::kStateRead, 0, kMsgStateReadError, path,
                      SystemErrorText(result.error, text, sizeof text));
    } else if (result.outcome == StateOutcome::kMalformed) {
        ReportMessage(sink, MessageKind::kStateRead, 0, kMsgStateFormatError, path, result.line);
    }
}

// A remembered task's outcome on the task clock. Its process counts as running only
// while the same process (id and start time) runs: the starter then follows it.
// One that has gone ended while no run watched it: the end of the last start is
// not known, and the end remembered from the start before must not stand for it.
TaskOutcome ResumedOutcome(const TaskOutcome& remembered, int64_t offset) {
    TaskOutcome outcome = remembered.Kept();
    if (!outcome.Running()) return outcome;
    if (CurrentProcessStarter().Follow(outcome.running)) {
        outcome.runningSince -= offset;
        outcome.ofEarlierRun = true;
        return outcome;
    }
    outcome.running = StartedProcess{};
    outcome.runningSince = 0;
    outcome.ended = true;
    outcome.statusKnown = false;
    outcome.bySignal = false;
    outcome.code = 0;
    outcome.durationMilliseconds = -1;
    return outcome;
}

// The remembered periodic tasks, their times moved onto the task clock.
int CollectPeriodic(const StateRecord& record, int64_t offset, RememberedTask* tasks) {
    int count = 0;
    for (int i = 0; i < record.Count(); ++i) {
        const StateTask& task = record.Task(i);
        if (task.kind != kStateKindPeriodic) continue;
        tasks[count++] = RememberedTask{task.interval,
                                        task.delay,
                                        record.Command(i),
                                        task.started ? task.lastStart - offset : TaskTable::kNeverStarted,
                                        task.nextStart - offset,
                                        task.dropped,
                                        ResumedOutcome(task.outcome, offset)};
    }
    return count;
}

}  // namespace

bool BuildStatePath(Text* path) {
    path->Clear();
    return path->AppendCStr(ModuleBasePath()) && path->AppendCStr(kStateExtension);
}

bool BuildMetricsPath(Text* path) {
    path->Clear();
    return path->AppendCStr(ModuleBasePath()) && path->AppendCStr(kMetricsExtension);
}

int64_t WallClockOffset() {
    return CurrentClock().Now() - TaskClockNow();
}

bool StateKeeper::BuildPath() {
    return statePath_.Length() > 0 || BuildStatePath(&statePath_);
}

void StateKeeper::ResumePrepared(TaskTable* table, int64_t heldReadUntil) {
    if (remembered_ || !BuildPath()) return;
    remembered_ = true;
    StateRecord record;
    StateReadResult result = ReadStateFileOnceFree(statePath_.CStr(), &record, heldReadUntil);
    if (result.outcome != StateOutcome::kRead) {
        ReportReadFailure(sink_, statePath_.CStr(), result);
        return;
    }
    RememberedTask* tasks = new (std::nothrow) RememberedTask[kMaxTasks];
    if (!tasks) return;
    int count = CollectPeriodic(record, WallClockOffset(), tasks);
    table->ResumePrepared(record.header.unit, record.header.splay, tasks, count, TaskClockNow());
    delete[] tasks;
}

void StateKeeper::AfterLoad(const TaskTable& table, const char* schedulePath, const FileStamp& stamp) {
    writeFailureReported_ = false;
    metricsFailureReported_ = false;
    schedulePath_.Assign(schedulePath);
    header_.creation = stamp.CreationTime();
    header_.lastWrite = stamp.LastWriteTime();
    header_.size = stamp.Size();
    header_.writerId = CurrentProcessIdentity().ProcessId();
    header_.serviceMode = !ConsoleMode();
    Write(table);
}

void StateKeeper::AfterStarts(const TaskTable& table) {
    Write(table);
}

void StateKeeper::Write(const TaskTable& table) {
    if (!BuildPath() || !MayWrite()) return;
    int64_t offset = WallClockOffset();
    header_.unit = table.Unit();
    header_.splay = table.Splay();
    header_.loadTime = table.LoadTime() + offset;
    std::memcpy(header_.fileDigest, table.FileDigest(), sizeof header_.fileDigest);
    std::memcpy(header_.variantDigest, table.VariantDigest(), sizeof header_.variantDigest);
    WriteMetrics(table, offset);
    Text text;
    uint32_t error = OutOfMemoryErrorCode();
    bool written = FormatState(table, schedulePath_.CStr(), header_, offset, &text) &&
                   CurrentFileSystem().ReplaceFile(statePath_.CStr(), text.CStr(), static_cast<size_t>(text.Length()),
                                                   &error);
    writeHeld_ = !written && CurrentFileSystem().HeldByAnotherProcess(error);
    if (written || writeFailureReported_) return;
    writeFailureReported_ = true;
    char errorText[kErrorTextSize];
    ReportMessage(sink_, MessageKind::kStateWrite, 0, kMsgStateWriteError, statePath_.CStr(),
                  SystemErrorText(error, errorText, sizeof errorText));
}

// The metrics file, at the same moments as the state file and in the same way; a
// failed write is said once per load.
void StateKeeper::WriteMetrics(const TaskTable& table, int64_t wallOffset) {
    if (metricsPath_.Length() == 0 && !BuildMetricsPath(&metricsPath_)) return;
    Text text;
    uint32_t error = OutOfMemoryErrorCode();
    bool written = FormatMetrics(table, schedulePath_.CStr(), wallOffset, &text) &&
                   CurrentFileSystem().ReplaceFile(metricsPath_.CStr(), text.CStr(),
                                                   static_cast<size_t>(text.Length()), &error);
    if (written || metricsFailureReported_) return;
    metricsFailureReported_ = true;
    char errorText[kErrorTextSize];
    ReportMessage(sink_, MessageKind::kOther, 0, kMsgMetricsWriteError, metricsPath_.CStr(),
                  SystemErrorText(error, errorText, sizeof errorText));
}

StateKeeper::~StateKeeper() {
    if (lock_ != kNoLock) CurrentFileSystem().ReleaseLock(lock_);
}

bool StateKeeper::MayWrite() {
    if (lock_ != kNoLock) return true;
    if (lockPath_.Length() == 0 && !(lockPath_.Assign(statePath_.CStr()) && lockPath_.AppendCStr(kStateLockSuffix))) {
        lockPath_.Clear();
        return true;
    }
    if (CurrentFileSystem().TakeLock(lockPath_.CStr(), &lock_, nullptr) != LockOutcome::kHeld) return true;
    if (!heldElsewhereReported_) {
        heldElsewhereReported_ = true;
        ReportMessage(sink_, MessageKind::kOther, 0, kMsgStateHeldElsewhere, statePath_.CStr());
    }
    return false;
}

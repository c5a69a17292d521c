#include "scheduler/state_keeper.h"

#include <cstring>
#include <new>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/message_sink.h"
#include "platform/error_codes.h"
#include "platform/platform.h"
#include "scheduler/file_stamp.h"
#include "scheduler/metrics_format.h"
#include "scheduler/metrics_texts.h"
#include "scheduler/state_format.h"
#include "scheduler/state_read_patience.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_texts.h"
#include "scheduler/task_table.h"

namespace {

void ReportReadFailure(MessageSink& sink, ErrorTexts& texts, const char* path, const StateReadResult& result) {
    if (result.outcome == StateOutcome::kUnreadable) {
        char text[kErrorTextSize];
        ReportMessage(sink, MessageKind::kStateRead, 0, kMsgStateReadError, path,
                      SystemErrorText(texts, result.error, text, sizeof text));
    } else if (result.outcome == StateOutcome::kMalformed) {
        ReportMessage(sink, MessageKind::kStateRead, 0, kMsgStateFormatError, path, result.line);
    }
}

// A remembered task's outcome on the task clock. Its process counts as running only
// while the same process (id and start time) runs: the starter then follows it.
// One that has gone ended while no run watched it: the end of the last start is
// not known, and the end remembered from the start before must not stand for it.
TaskOutcome ResumedOutcome(ProcessStarter& starter, const TaskOutcome& remembered, int64_t offset) {
    TaskOutcome outcome = remembered.Kept();
    if (!outcome.Running()) return outcome;
    if (starter.Follow(outcome.running)) {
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
int CollectPeriodic(ProcessStarter& starter, const StateRecord& record, int64_t offset, RememberedTask* tasks) {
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
                                        ResumedOutcome(starter, task.outcome, offset)};
    }
    return count;
}

}  // namespace

bool BuildStatePath(FileSystem& files, Text* path) {
    char base[kLongPathSize];
    ModuleBasePath(files, base, nullptr);
    path->Clear();
    return path->AppendCStr(base) && path->AppendCStr(kStateExtension);
}

bool BuildMetricsPath(FileSystem& files, Text* path) {
    char base[kLongPathSize];
    ModuleBasePath(files, base, nullptr);
    path->Clear();
    return path->AppendCStr(base) && path->AppendCStr(kMetricsExtension);
}

int64_t WallClockOffset(const ScheduleClock& clock) {
    return clock.CalendarNow() - clock.Seconds();
}

bool StateKeeper::BuildPath() {
    return statePath_.Length() > 0 || BuildStatePath(run_.platform.files, &statePath_);
}

void StateKeeper::ResumePrepared(TaskTable* table, int64_t heldReadUntil) {
    if (remembered_ || !BuildPath()) return;
    remembered_ = true;
    StateRecord record;
    StateReadResult result = ReadStateFileOnceFree(run_, statePath_.CStr(), &record, heldReadUntil);
    if (result.outcome != StateOutcome::kRead) {
        ReportReadFailure(sink_, run_.platform.errors, statePath_.CStr(), result);
        return;
    }
    RememberedTask* tasks = new (std::nothrow) RememberedTask[kMaxTasks];
    if (!tasks) return;
    int count = CollectPeriodic(run_.platform.processes, record, WallClockOffset(run_.clock), tasks);
    table->ResumePrepared(record.header.unit, record.header.splay, tasks, count, run_.clock.Seconds());
    delete[] tasks;
}

void StateKeeper::AfterLoad(const TaskTable& table, const char* schedulePath, const FileStamp& stamp) {
    writeFailureReported_ = false;
    metricsFailureReported_ = false;
    schedulePath_.Assign(schedulePath);
    header_.creation = stamp.CreationTime();
    header_.lastWrite = stamp.LastWriteTime();
    header_.size = stamp.Size();
    header_.writerId = run_.platform.identity.ProcessId();
    header_.serviceMode = !ConsoleMode();
    Write(table);
}

void StateKeeper::AfterStarts(const TaskTable& table) {
    Write(table);
}

void StateKeeper::Write(const TaskTable& table) {
    if (!BuildPath() || !MayWrite()) return;
    int64_t offset = WallClockOffset(run_.clock);
    header_.unit = table.Unit();
    header_.splay = table.Splay();
    header_.loadTime = table.LoadTime() + offset;
    std::memcpy(header_.fileDigest, table.FileDigest(), sizeof header_.fileDigest);
    std::memcpy(header_.variantDigest, table.VariantDigest(), sizeof header_.variantDigest);
    WriteMetrics(table, offset);
    Text text;
    uint32_t error = OutOfMemoryErrorCode();
    bool written = FormatState(table, schedulePath_.CStr(), header_, offset, &text) &&
                   run_.platform.files.ReplaceFile(statePath_.CStr(), text.CStr(), static_cast<size_t>(text.Length()),
                                                   &error);
    writeHeld_ = !written && run_.platform.files.HeldByAnotherProcess(error);
    if (written || writeFailureReported_) return;
    writeFailureReported_ = true;
    char errorText[kErrorTextSize];
    ReportMessage(sink_, MessageKind::kStateWrite, 0, kMsgStateWriteError, statePath_.CStr(),
                  SystemErrorText(run_.platform.errors, error, errorText, sizeof errorText));
}

// The metrics file, at the same moments as the state file and in the same way; a
// failed write is said once per load.
void StateKeeper::WriteMetrics(const TaskTable& table, int64_t wallOffset) {
    if (metricsPath_.Length() == 0 && !BuildMetricsPath(run_.platform.files, &metricsPath_)) return;
    Text text;
    uint32_t error = OutOfMemoryErrorCode();
    bool written = FormatMetrics(table, schedulePath_.CStr(), wallOffset, &text) &&
                   run_.platform.files.ReplaceFile(metricsPath_.CStr(), text.CStr(),
                                                   static_cast<size_t>(text.Length()), &error);
    if (written || metricsFailureReported_) return;
    metricsFailureReported_ = true;
    char errorText[kErrorTextSize];
    ReportMessage(sink_, MessageKind::kOther, 0, kMsgMetricsWriteError, metricsPath_.CStr(),
                  SystemErrorText(run_.platform.errors, error, errorText, sizeof errorText));
}

StateKeeper::~StateKeeper() {
    if (lock_ != kNoLock) run_.platform.files.ReleaseLock(lock_);
}

bool StateKeeper::MayWrite() {
    if (lock_ != kNoLock) return true;
    if (lockPath_.Length() == 0 && !(lockPath_.Assign(statePath_.CStr()) && lockPath_.AppendCStr(kStateLockSuffix))) {
        lockPath_.Clear();
        return true;
    }
    if (run_.platform.files.TakeLock(lockPath_.CStr(), &lock_, nullptr) != LockOutcome::kHeld) return true;
    if (!heldElsewhereReported_) {
        heldElsewhereReported_ = true;
        ReportMessage(sink_, MessageKind::kOther, 0, kMsgStateHeldElsewhere, statePath_.CStr());
    }
    return false;
}

#include "scheduler/worker.h"

#include <atomic>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log_sink.h"
#include "foundation/text.h"
#include "platform/error_codes.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "scheduler/event_sink.h"
#include "scheduler/file_stamp.h"
#include "scheduler/launch_command.h"
#include "scheduler/state_keeper.h"
#include "scheduler/task_table.h"
#include "scheduler/worker_events.h"
#include "scheduler/worker_messages.h"
#include "scheduler/worker_status.h"

namespace {

// Written by the control handlers' threads, read by the worker at the top of every pass
// and after every wait.
std::atomic<bool> g_stopRequested{false};

bool BuildConfigPath(Text* path) {
    char defaultPath[kLongPathSize];
    DefaultConfigPath(defaultPath);
    path->Clear();
    return path->AppendCStr(defaultPath);
}

uint32_t PassSeconds(int32_t unit) {
    return static_cast<uint32_t>((unit + kPassesPerUnit - 1) / kPassesPerUnit);
}

// A wait that a stop request ends at once; false when a stop was requested.
bool PauseUnlessStopped(uint32_t seconds) {
    CurrentClock().SleepSeconds(seconds);
    return !StopRequested();
}

// Each load is told to the worker's events: begun, then taken or not.
bool PrepareLoad(TaskTable* table, const char* path, bool reload) {
    CurrentWorkerEvents().LoadBegins();
    if (table->Prepare(path, reload)) return true;
    CurrentWorkerEvents().LoadEnded(LoadOutcome{path, false, 0, 0});
    return false;
}

void TakeLoad(TaskTable* table, const char* path) {
    table->TakePrepared();
    CurrentWorkerEvents().LoadEnded(LoadOutcome{path, true, table->Unit(), table->Count()});
}

void DropLoad(TaskTable* table, const char* path) {
    table->DropPrepared();
    CurrentWorkerEvents().LoadEnded(LoadOutcome{path, false, 0, 0});
}

// True when a capture now gives the stamps seen: the file did not change since.
bool UnchangedSince(const char* path, const FileStamp& seen) {
    FileStamp now;
    return now.Capture(path) && now.SameAs(seen);
}

// A writer may be half-way through the file: a change is loaded only once the file has
// settled (the same stamps a moment apart), and taken only when the file did not change
// during the load either. Only a schedule taken moves current on, so a reload that failed
// or was dropped is tried again at the next pass. A failed capture changes nothing and
// says nothing; meanwhile the old schedule runs on.
void ReloadWhenChanged(TaskTable* table, const char* path, FileStamp* current, FileStamp* latest,
                       StateKeeper* state) {
    if (!latest->Capture(path) || latest->SameAs(*current)) return;
    if (!PauseUnlessStopped(kSettleSeconds) || !UnchangedSince(path, *latest)) return;
    if (!PrepareLoad(table, path, true)) return;
    if (!UnchangedSince(path, *latest)) {
        DropLoad(table, path);
        return;
    }
    TakeLoad(table, path);
    current->CopyFrom(*latest);
    state->AfterLoad(*table, path, *current);
}

// The first load is taken once a load saw the file unchanged from before it to after it;
// one during which the file changed is dropped and read again a moment later, until a
// stop is requested (true then, with nothing loaded: the worker stops before any pass).
// Stamps that cannot be captured cannot tell: that load is taken, and the worker's own
// capture reports them. false when the file could not be loaded.
bool LoadFirstSchedule(TaskTable* table, const char* path, StateKeeper* state) {
    for (;;) {
        FileStamp before;
        bool comparable = before.Capture(path);
        if (!PrepareLoad(table, path, false)) return false;
        FileStamp after;
        if (!comparable || !after.Capture(path) || after.SameAs(before)) {
            state->ResumePrepared(table);
            TakeLoad(table, path);
            return true;
        }
        DropLoad(table, path);
        if (!PauseUnlessStopped(kSettleSeconds)) return true;
    }
}

// true when the task started.
bool StartTask(TaskTable* table, int i, int64_t now, MessageSink& sink) {
    const char* command = table->Commands().CStr(i);
    uint32_t error = kNoError;
    if (LaunchCommand(command, &error)) {
        table->Flags(i) |= TaskTable::kHasRun;
        table->LastStart(i) = now;
        if (ConsoleMode()) ConsolePrint(kConsoleExecLine, command);
        CurrentWorkerEvents().TaskStarted(table->Line(i));
        return true;
    }
    char errorText[kErrorTextSize];
    ReportMessage(sink, MessageKind::kTaskStart, table->Line(i), kMsgExecuteError, command,
                  SystemErrorText(error, errorText, sizeof errorText));
    return false;
}

// A periodic task moves to its next interval before its start is tried, so a
// failed start waits for that interval; a run-once task that failed stays due.
// Returns how many tasks started.
int StartDueTasks(TaskTable* table, MessageSink& sink) {
    int64_t now = CurrentClock().Now();
    int started = 0;
    for (int i = 0; i < table->Count(); ++i) {
        if (!table->IsDue(i, now)) continue;
        table->NextRun(i) += table->Commands().Value(i);
        if (StartTask(table, i, now, sink)) ++started;
    }
    return started;
}

void RunPasses(TaskTable* table, const char* path, FileStamp* current, FileStamp* latest, StateKeeper* state,
               MessageSink& sink) {
    while (!StopRequested()) {
        ReloadWhenChanged(table, path, current, latest, state);
        if (StopRequested()) return;  // seen during the wait for the file to settle
        if (StartDueTasks(table, sink) > 0) state->AfterStarts(*table);
        CurrentClock().SleepSeconds(PassSeconds(table->Unit()));
    }
}

// The code of the step that failed, or fallback when the step gave none.
uint32_t FailureCode(uint32_t code, uint32_t fallback) {
    return code != kNoError ? code : fallback;
}

// A load fails when the file cannot be opened or memory runs out. The file's stamps,
// read as the capture reads them (it opens the file the same way), say why it cannot
// be opened, whatever the load logged meanwhile; when they can be read, memory ran out.
uint32_t LoadFailureCode(const char* path) {
    FileTimes times;
    uint32_t error = kNoError;
    if (CurrentFileSystem().ReadFileTimes(path, &times, &error)) return OutOfMemoryErrorCode();
    return FailureCode(error, GeneralFailureErrorCode());
}

// From start-pending to running: 0, or the code of the step that failed.
uint32_t StartUp(TaskTable* table, Text* path, FileStamp* current, StateKeeper* state, MessageSink& sink) {
    uint32_t error = kNoError;
    if (!CurrentWorkerStatus().StartPending(&error)) {
        return FailureCode(error, GeneralFailureErrorCode());
    }
    // Without its own path the program would read "default.ini" wherever it was
    // started: it starts not at all, and says so where no log file is needed.
    uint32_t pathError = kNoError;
    if (!ModuleBasePathKnown(&pathError)) {
        char text[kErrorTextSize];
        ConsolePrint(kMsgNoExecutablePath, SystemErrorText(pathError, text, sizeof text), pathError);
        return pathError;
    }
    if (!BuildConfigPath(path)) {
        ReportMessage(sink, MessageKind::kOther, 0, kMsgIniLoadError, path->CStr());
        return OutOfMemoryErrorCode();
    }
    if (!LoadFirstSchedule(table, path->CStr(), state)) {
        uint32_t code = table->ReaderRefusal() != kNoError ? table->ReaderRefusal() : LoadFailureCode(path->CStr());
        ReportMessage(sink, MessageKind::kOther, 0, kMsgIniLoadError, path->CStr());
        return code;
    }
    if (!current->Capture(path->CStr())) {
        ReportMessage(sink, MessageKind::kOther, 0, kMsgIniCheckError, current->ErrorText());
        return FailureCode(current->ErrorCode(), GeneralFailureErrorCode());
    }
    state->AfterLoad(*table, path->CStr(), *current);
    if (!CurrentWorkerStatus().Running(&error)) return FailureCode(error, GeneralFailureErrorCode());
    return kNoError;
}

}  // namespace

// The service's run and a console run alike: the log, the console and the events.
uint32_t RunWorker(int, char**) {
    LogSink log;
    EventSink events(log);
    WorkerEvents* previous = SetWorkerEvents(&events);
    uint32_t code = RunWorkerWith(events);
    SetWorkerEvents(previous);
    return code;
}

uint32_t RunWorkerWith(MessageSink& sink) {
    TaskTable table(sink);
    Text path;
    FileStamp current;
    FileStamp latest;
    StateKeeper state(sink);

    uint32_t code = StartUp(&table, &path, &current, &state, sink);
    if (code != kNoError) return code;
    RunPasses(&table, path.CStr(), &current, &latest, &state, sink);
    return kNoError;
}

// Also called from a plain signal handler: an atomic store and the platform's
// async-signal-safe wake-up only.
void RequestStop() {
    g_stopRequested.store(true);
    CurrentClock().InterruptSleeps();
}

bool StopRequested() {
    return g_stopRequested.load();
}

void ClearStop() {
    g_stopRequested.store(false);
    CurrentClock().ResumeSleeps();
}

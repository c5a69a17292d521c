#include "scheduler/worker.h"

#include <cstdint>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log_sink.h"
#include "foundation/text.h"
#include "platform/error_codes.h"
#include "platform/file_system.h"
#include "platform/free_memory.h"
#include "platform/wait.h"
#include "scheduler/config_watch.h"
#include "scheduler/event_sink.h"
#include "scheduler/heartbeat.h"
#include "scheduler/launch_command.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/state_keeper.h"
#include "scheduler/task_ends.h"
#include "scheduler/task_table.h"
#include "scheduler/worker_events.h"
#include "scheduler/worker_messages.h"
#include "scheduler/worker_status.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;

bool BuildConfigPath(Text* path) {
    char defaultPath[kLongPathSize];
    DefaultConfigPath(defaultPath);
    path->Clear();
    return path->AppendCStr(defaultPath);
}

// A retry an eighth of a unit later, rounded up to whole seconds, as a pass of that
// length would have come.
int64_t RetrySeconds(int32_t unit) {
    return (unit + kPassesPerUnit - 1) / kPassesPerUnit;
}

// What the passes share: the table, the file, the state file's keeper, where messages
// go, and when a failed load is tried again.
struct WorkerState {
    TaskTable* table;
    ConfigWatch* watch;
    StateKeeper* keeper;
    MessageSink* sink;
    bool scheduleLoaded = false;  // false: the start found the file unsettled
    bool keepsChangingTold = false;
    // The system tells each change of the file: a pass looks at it only when told,
    // while a change is being waited for, or when it has not looked for a fallback
    // wake (a notice can be lost), and after a look that failed. Without notices,
    // every pass looks.
    bool changesTold = false;
    bool lookFailed = false;
    int64_t lastLookAt = 0;  // milliseconds
    bool fallbackWait = false;  // the last wait was to end at the fallback wake
    int64_t loadRetryAt = -1;  // milliseconds; negative: no load failed
    int64_t gapEnd = INT64_MIN;  // seconds: when the last gap in the passes ended
    // Seconds: no task is due before this, as the last wait reckoned; a load forgets it.
    int64_t nothingDueBefore = INT64_MIN;
    // A task's running process is of an earlier run: every pass looks for its end.
    bool followsEarlierRuns = false;
    Heartbeat heartbeat = Heartbeat();
};

// Each load is told to the worker's events: begun, then taken or not.
bool PrepareLoad(TaskTable* table, const char* path, bool reload) {
    CurrentWorkerEvents().LoadBegins();
    if (table->Prepare(path, reload)) return true;
    CurrentWorkerEvents().LoadEnded(LoadOutcome{path, false, 0, 0});
    return false;
}

void TakeLoad(TaskTable* table, const char* path, Heartbeat* heartbeat) {
    table->TakePrepared();
    CurrentWorkerEvents().LoadEnded(
        LoadOutcome{path, true, table->Unit(), table->Count(), table->FileDigest(), table->VariantDigest()});
    heartbeat->AfterLoad(table->HeartbeatHours(), ScheduleSeconds());
}

void DropLoad(TaskTable* table, const char* path) {
    table->DropPrepared();
    CurrentWorkerEvents().LoadEnded(LoadOutcome{path, false, 0, 0});
}

// A load that another process's hold refused (it came after the capture that
// found the file settled) is no failure: the file has not settled. A capture right
// after the load tells it, as it tells why a first load failed.
bool HeldAfterFailedLoad(ConfigWatch* watch) {
    return !watch->Note(ScheduleMilliseconds()) && watch->Held();
}

// Loads the settled change and takes it when the file did not change meanwhile. A
// failed load leaves the schedule in use and is tried again a retry later.
void LoadSettledChange(WorkerState* state, int64_t now) {
    TaskTable* table = state->table;
    const char* path = state->watch->Path();
    if (!PrepareLoad(table, path, state->scheduleLoaded)) {
        if (HeldAfterFailedLoad(state->watch)) return;
        state->loadRetryAt = now + RetrySeconds(table->Unit()) * kMillisecondsPerSecond;
        return;
    }
    state->loadRetryAt = -1;
    if (!state->watch->StillAsSeen()) {
        DropLoad(table, path);
        return;
    }
    // A first load made by a pass (the start found the file unsettled) resumes too.
    if (!state->scheduleLoaded) state->keeper->ResumePrepared(table, now + kStateReadPatienceMilliseconds);
    TakeLoad(table, path, &state->heartbeat);
    state->nothingDueBefore = INT64_MIN;
    state->watch->TakeSeen();
    state->scheduleLoaded = true;
    state->keepsChangingTold = false;
    state->keeper->AfterLoad(*table, state->watch->Path(), state->watch->Loaded());
    state->followsEarlierRuns = FollowsEarlierRuns(*table);
    ReturnFreeMemory();
}

void TellIfKeepsChanging(WorkerState* state, int64_t now) {
    int64_t since = state->watch->UnsettledSince();
    if (since < 0 || state->keepsChangingTold || now - since < kKeepsChangingMilliseconds) return;
    const char* path = state->watch->Path();
    if (state->scheduleLoaded) {
        ReportMessage(*state->sink, MessageKind::kKeepsChanging, 0, kMsgIniKeepsChanging, path);
    } else {
        ReportMessage(*state->sink, MessageKind::kKeepsChanging, 0, kMsgIniKeepsChangingAtStart, path);
    }
    state->keepsChangingTold = true;
}

// A pass notes a change and loads it only once it has settled: it never waits for
// the file. A failed capture changes nothing and says nothing. A look that only makes
// sure no change went untold (onlyFallback) first glances at the path's stamps, and
// opens the file only when they are not those of the schedule in use.
void ReloadWhenSettled(WorkerState* state, bool onlyFallback) {
    int64_t now = ScheduleMilliseconds();
    ConfigWatch* watch = state->watch;
    state->lastLookAt = now;
    if (onlyFallback && watch->UnchangedAtAGlance()) return;
    state->lookFailed = !watch->Note(now);
    if (state->lookFailed) return;
    if (!watch->ChangePending()) {
        state->keepsChangingTold = false;
        return;
    }
    if (state->loadRetryAt >= 0 && now < state->loadRetryAt) return;
    if (watch->Settled(now)) {
        LoadSettledChange(state, now);
    } else {
        TellIfKeepsChanging(state, now);
    }
}

// true when the task started. A run-once task that failed is tried again a retry later.
bool StartTask(TaskTable* table, int i, int64_t now, MessageSink& sink, TaskCounts* counts) {
    const char* command = table->Commands().CStr(i);
    uint32_t error = kNoError;
    StartedProcess process;
    if (LaunchCommand(command, &process, &error)) {
        ++counts->starts;
        table->Flags(i) |= TaskTable::kHasRun;
        table->LastStart(i) = now;
        NoteStart(table, i, process, now);
        if (ConsoleMode()) ConsolePrintMasked(kConsoleExecLine, command);
        CurrentWorkerEvents().TaskStarted(table->Line(i));
        return true;
    }
    NoteFailedStart(table, i);
    ++counts->failedStarts;
    if (table->Commands().Value(i) == 0) table->NextRun(i) = now + RetrySeconds(table->Unit());
    char errorText[kErrorTextSize];
    ReportMessage(sink, MessageKind::kTaskStart, table->Line(i), kMsgExecuteError, command,
                  SystemErrorText(error, errorText, sizeof errorText));
    return false;
}

// What became of the due tasks of a pass.
struct DueOutcome {
    int started = 0;
    bool skipped = false;
};

// A periodic task moves to its next place (task_place.h) before its start is tried,
// so a failed start, and one that overlap=skip leaves out, waits for that place.
void StartDueTask(TaskTable* table, int i, int64_t now, int64_t gapEnd, MessageSink& sink, DueOutcome* outcome,
                  TaskCounts* counts) {
    int32_t interval = table->Commands().Value(i);
    if (interval > 0) {
        StartPlace place = PlaceAfterStart(table->NextRun(i), interval, now, gapEnd);
        table->NextRun(i) = place.next;
        table->Dropped(i) += place.dropped;
    }
    if (SkipsWhileRunning(table, i, sink)) {
        outcome->skipped = true;
        ++counts->skips;
    } else if (StartTask(table, i, now, sink, counts)) {
        ++outcome->started;
    }
}

// The earliest next-run time among the tasks due now that lies after after; false when none.
bool EarliestDueAfter(const TaskTable& table, int64_t after, int64_t now, int64_t* earliest) {
    bool found = false;
    for (int i = 0; i < table.Count(); ++i) {
        if (!table.IsDue(i, now) || table.NextRun(i) <= after) continue;
        if (!found || table.NextRun(i) < *earliest) *earliest = table.NextRun(i);
        found = true;
    }
    return found;
}

// The due tasks start in the order they became due, those due at the same time in
// the table's order: when a pass cannot start them all within a second, the tasks at
// the end of the table are not always the late ones. Each start moves its task past
// the time it was due for, so every round of a pass is on a later time.
DueOutcome StartDueTasks(TaskTable* table, int64_t now, int64_t gapEnd, MessageSink& sink, TaskCounts* counts) {
    DueOutcome outcome;
    int64_t due = INT64_MIN;
    while (EarliestDueAfter(*table, due, now, &due)) {
        for (int i = 0; i < table->Count(); ++i) {
            if (!table->IsDue(i, now) || table->NextRun(i) != due) continue;
            StartDueTask(table, i, now, gapEnd, sink, &outcome, counts);
        }
    }
    return outcome;
}

int64_t Earlier(int64_t a, int64_t b) {
    return a < b ? a : b;
}

// The earliest next run of the tasks not spent; INT64_MAX when every task is spent.
int64_t EarliestNextRun(const TaskTable& table) {
    int64_t earliest = INT64_MAX;
    const int32_t spent = TaskTable::kRunOnce | TaskTable::kHasRun;
    for (int i = 0; i < table.Count(); ++i) {
        if ((table.Flags(i) & spent) != spent) earliest = Earlier(earliest, table.NextRun(i));
    }
    return earliest;
}

// Milliseconds until the earliest of: the next due start, the heartbeat, the next look at an
// unsettled change, a held file or a failed load, the fallback wake. A change of the
// file and a stop end the wait earlier. A wait to the fallback wake ends at a look
// at the file, however early the system ended it.
// The clock is read once: a wake-up with a thousand tasks none due stays cheap. The
// earliest next run is kept, so that the next pass skips the due tasks' scan while
// none can be due; a pass that made no scan changed no task, and the tasks are not
// looked at again (recount false).
int64_t NextWait(WorkerState* state, bool recount) {
    const ConfigWatch& watch = *state->watch;
    const int64_t now = ScheduleMilliseconds();
    int64_t wakeAt = now + kFallbackWakeMilliseconds;
    if (recount) state->nothingDueBefore = EarliestNextRun(*state->table);
    if (state->nothingDueBefore != INT64_MAX) {
        wakeAt = Earlier(wakeAt, state->nothingDueBefore * kMillisecondsPerSecond);
    }
    const int64_t heartbeatAt = state->heartbeat.DueAt();
    if (heartbeatAt != INT64_MAX) wakeAt = Earlier(wakeAt, heartbeatAt * kMillisecondsPerSecond);
    if (watch.Held()) {
        wakeAt = Earlier(wakeAt, watch.RecheckAt());
    } else if (watch.ChangePending()) {
        wakeAt = Earlier(wakeAt, state->loadRetryAt >= 0 ? state->loadRetryAt : watch.RecheckAt());
    }
    state->fallbackWait = wakeAt == now + kFallbackWakeMilliseconds;
    return wakeAt > now ? wakeAt - now : 0;
}

// A wait that lasts far longer than asked is a gap (task_place.h): the tasks due
// before it ended start once.
WakeReason WaitForNextPass(WorkerState* state, bool recount) {
    int64_t asked = NextWait(state, recount);
    int64_t before = ScheduleMilliseconds();
    WakeReason woke = CurrentWaiter().Wait(asked);
    if (WaitWasGap(asked, ScheduleMilliseconds() - before)) state->gapEnd = ScheduleSeconds();
    return woke;
}

// Whether the pass after a wait that ended for woke looks at the file.
bool PassLooksAtFile(const WorkerState& state, WakeReason woke) {
    if (woke == WakeReason::kFileChanged || !state.changesTold || state.lookFailed) return true;
    if (state.watch->Held() || state.watch->ChangePending()) return true;
    if (woke == WakeReason::kTimeUp && state.fallbackWait) return true;
    return ScheduleMilliseconds() - state.lastLookAt >= kFallbackWakeMilliseconds;
}

// Whether the look of that pass is only the fallback one: the system tells the
// file's changes, told none, and nothing about the file is pending.
bool OnlyAFallbackLook(const WorkerState& state, WakeReason woke) {
    if (woke == WakeReason::kFileChanged || !state.changesTold || state.lookFailed) return false;
    return !state.watch->Held() && !state.watch->ChangePending();
}

// Takes the ends that wait, when the wait said that one does, and at every pass
// while a process of an earlier run is followed; true when an end was recorded.
// A pass with a thousand processes running and none ended costs no more than one
// with none.
bool TakeEndsOfThePass(WorkerState* state, WakeReason woke) {
    if (woke != WakeReason::kProcessEnded && !state->followsEarlierRuns) return false;
    if (!TakeTaskEnds(state->table, *state->sink, &state->heartbeat.Counts())) return false;
    if (state->followsEarlierRuns) state->followsEarlierRuns = FollowsEarlierRuns(*state->table);
    return true;
}

void GiveHeartbeatWhenDue(WorkerState* state, int64_t now) {
    TaskCounts counts;
    if (!state->heartbeat.Take(now, &counts)) return;
    const TaskTable& table = *state->table;
    CurrentWorkerEvents().Heartbeat(
        HeartbeatFacts{state->watch->Path(), table.FileDigest(), table.VariantDigest(), table.Count(), counts});
}

// The first pass looks at the file: it may have changed since the start's look.
// The ends come before the due tasks: a task whose process just ended is no longer
// running. The state is written after a pass that recorded an end or started or
// skipped a task.
void RunPasses(WorkerState* state) {
    WakeReason woke = WakeReason::kFileChanged;
    state->followsEarlierRuns = FollowsEarlierRuns(*state->table);
    while (woke != WakeReason::kStopped && !StopRequested()) {
        if (PassLooksAtFile(*state, woke)) ReloadWhenSettled(state, OnlyAFallbackLook(*state, woke));
        bool ended = TakeEndsOfThePass(state, woke);
        int64_t now = ScheduleSeconds();
        bool scanned = now >= state->nothingDueBefore;  // a load forgets what it was
        TaskCounts* counts = &state->heartbeat.Counts();
        DueOutcome due = scanned ? StartDueTasks(state->table, now, state->gapEnd, *state->sink, counts) : DueOutcome{};
        bool changed = ended || due.started > 0 || due.skipped;
        if (changed || state->keeper->WriteHeld()) state->keeper->AfterStarts(*state->table);
        GiveHeartbeatWhenDue(state, now);
        woke = WaitForNextPass(state, scanned);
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

// The first load waits for the file to settle, within the start-pending wait: the
// load of a file that settled is taken once the file did not change from before it
// to after it. Stamps that cannot be captured cannot tell: that load is taken, and the
// capture after it reports them; a file that another process holds without sharing
// it is waited for as one that has not settled. kUnsettled: the file did not settle in time, or a
// stop came (the passes then load it once it settles, or stop before any).
enum class FirstLoad { kLoaded, kUnsettled, kFailed };

FirstLoad LoadFirstSchedule(WorkerState* state) {
    ConfigWatch* watch = state->watch;
    const int64_t giveUpAt = ScheduleMilliseconds() + kFirstLoadPatienceMilliseconds;
    // A held state file is read again within what is left of the start-pending wait.
    const int64_t startPendingEnd = giveUpAt + kSettleMilliseconds;
    for (;;) {
        int64_t now = ScheduleMilliseconds();
        bool comparable = watch->Note(now);
        if (!watch->Held() && (!comparable || watch->Settled(now))) {
            if (!PrepareLoad(state->table, watch->Path(), false)) {
                if (!HeldAfterFailedLoad(watch)) return FirstLoad::kFailed;
            } else if (!comparable || watch->StillAsSeen()) {
                int64_t heldReadUntil = Earlier(now + kStateReadPatienceMilliseconds, startPendingEnd);
                state->keeper->ResumePrepared(state->table, heldReadUntil);
                TakeLoad(state->table, watch->Path(), &state->heartbeat);
                state->scheduleLoaded = true;
                return FirstLoad::kLoaded;
            } else {
                DropLoad(state->table, watch->Path());
                now = ScheduleMilliseconds();
                watch->Note(now);
                watch->Settled(now);
            }
            now = ScheduleMilliseconds();
        }
        if (now >= giveUpAt) return FirstLoad::kUnsettled;
        int64_t wait = Earlier(watch->RecheckAt(), giveUpAt) - now;
        WakeReason woke = CurrentWaiter().Wait(wait > 0 ? wait : 0);
        if (woke == WakeReason::kStopped || StopRequested()) return FirstLoad::kUnsettled;
    }
}

// From start-pending to running: 0, or the code of the step that failed, taken
// before its message is logged.
uint32_t StartUp(WorkerState* state, Text* path) {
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
        ReportMessage(*state->sink, MessageKind::kOther, 0, kMsgIniLoadError, path->CStr());
        return OutOfMemoryErrorCode();
    }
    state->watch->UsePath(path->CStr());
    state->changesTold = CurrentWaiter().WatchFile(path->CStr());
    FirstLoad first = LoadFirstSchedule(state);
    if (first == FirstLoad::kFailed) {
        TaskTable* table = state->table;
        uint32_t code = table->ReaderRefusal() != kNoError ? table->ReaderRefusal() : LoadFailureCode(path->CStr());
        ReportMessage(*state->sink, MessageKind::kOther, 0, kMsgIniLoadError, path->CStr());
        return code;
    }
    if (first == FirstLoad::kLoaded) {
        if (!state->watch->CaptureLoaded()) {
            ReportMessage(*state->sink, MessageKind::kOther, 0, kMsgIniCheckError, state->watch->LoadedErrorText());
            return FailureCode(state->watch->LoadedErrorCode(), GeneralFailureErrorCode());
        }
        state->keeper->AfterLoad(*state->table, path->CStr(), state->watch->Loaded());
        ReturnFreeMemory();
    }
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
    RestartScheduleClock();
    TaskTable table(sink);
    Text path;
    ConfigWatch watch;
    StateKeeper keeper(sink);
    WorkerState state{&table, &watch, &keeper, &sink};

    uint32_t code = StartUp(&state, &path);
    if (code == kNoError) RunPasses(&state);
    CurrentWaiter().StopWatching();
    return code;
}

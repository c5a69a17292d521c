#include "scheduler/worker.h"

#include <cstdint>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log_sink.h"
#include "foundation/text.h"
#include "platform/error_codes.h"
#include "platform/free_memory.h"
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

bool BuildConfigPath(FileSystem& files, Text* path) {
    char defaultPath[kLongPathSize];
    DefaultConfigPath(files, defaultPath);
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
    const WorkerRun& run;
    const SchedulerRun& scheduler;
    WorkerEvents& events;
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
bool PrepareLoad(WorkerState* state, const char* path, bool reload) {
    TaskTable* table = state->table;
    state->events.LoadBegins();
    if (table->Prepare(path, reload)) return true;
    state->events.LoadEnded(LoadOutcome{path, false, 0, 0});
    return false;
}

void TakeLoad(WorkerState* state, const char* path) {
    TaskTable* table = state->table;
    table->TakePrepared();
    state->events.LoadEnded(
        LoadOutcome{path, true, table->Unit(), table->Count(), table->FileDigest(), table->VariantDigest()});
    state->heartbeat.AfterLoad(table->HeartbeatHours(), state->scheduler.clock.Seconds());
}

void DropLoad(WorkerState* state, const char* path) {
    state->table->DropPrepared();
    state->events.LoadEnded(LoadOutcome{path, false, 0, 0});
}

// A load that another process's hold refused (it came after the capture that
// found the file settled) is no failure: the file has not settled. A capture right
// after the load tells it, as it tells why a first load failed.
bool HeldAfterFailedLoad(WorkerState* state) {
    ConfigWatch* watch = state->watch;
    return !watch->Note(state->scheduler.clock.Milliseconds()) && watch->Held();
}

// Loads the settled change and takes it when the file did not change meanwhile. A
// failed load leaves the schedule in use and is tried again a retry later.
void LoadSettledChange(WorkerState* state, int64_t now) {
    TaskTable* table = state->table;
    const char* path = state->watch->Path();
    if (!PrepareLoad(state, path, state->scheduleLoaded)) {
        if (HeldAfterFailedLoad(state)) return;
        state->loadRetryAt = now + RetrySeconds(table->Unit()) * kMillisecondsPerSecond;
        return;
    }
    state->loadRetryAt = -1;
    if (!state->watch->StillAsSeen()) {
        DropLoad(state, path);
        return;
    }
    // A first load made by a pass (the start found the file unsettled) resumes too.
    if (!state->scheduleLoaded) state->keeper->ResumePrepared(table, now + kStateReadPatienceMilliseconds);
    TakeLoad(state, path);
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
    int64_t now = state->scheduler.clock.Milliseconds();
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
bool StartTask(WorkerState* state, int i, int64_t now, TaskCounts* counts) {
    TaskTable* table = state->table;
    MessageSink& sink = *state->sink;
    const char* command = table->Commands().CStr(i);
    uint32_t error = kNoError;
    StartedProcess process;
    if (LaunchCommand(state->run.platform.processes, command, &process, &error)) {
        ++counts->starts;
        table->Flags(i) |= TaskTable::kHasRun;
        table->LastStart(i) = now;
        NoteStart(table, i, process, now);
        if (ConsoleMode()) ConsolePrintMasked(kConsoleExecLine, command);
        state->events.TaskStarted(table->Line(i));
        return true;
    }
    NoteFailedStart(table, i);
    ++counts->failedStarts;
    if (table->Commands().Value(i) == 0) table->NextRun(i) = now + RetrySeconds(table->Unit());
    char errorText[kErrorTextSize];
    ReportMessage(sink, MessageKind::kTaskStart, table->Line(i), kMsgExecuteError, command,
                  SystemErrorText(state->run.platform.errors, error, errorText, sizeof errorText));
    return false;
}

// What became of the due tasks of a pass.
struct DueOutcome {
    int started = 0;
    bool skipped = false;
};

// A periodic task moves to its next place (task_place.h) before its start is tried,
// so a failed start, and one that overlap=skip leaves out, waits for that place.
void StartDueTask(WorkerState* state, int i, int64_t now, DueOutcome* outcome, TaskCounts* counts) {
    TaskTable* table = state->table;
    int32_t interval = table->Commands().Value(i);
    if (interval > 0) {
        StartPlace place = PlaceAfterStart(table->NextRun(i), interval, now, state->gapEnd);
        table->NextRun(i) = place.next;
        table->Dropped(i) += place.dropped;
    }
    if (SkipsWhileRunning(table, i, *state->sink)) {
        outcome->skipped = true;
        ++counts->skips;
    } else if (StartTask(state, i, now, counts)) {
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
DueOutcome StartDueTasks(WorkerState* state, int64_t now, TaskCounts* counts) {
    TaskTable* table = state->table;
    DueOutcome outcome;
    int64_t due = INT64_MIN;
    while (EarliestDueAfter(*table, due, now, &due)) {
        for (int i = 0; i < table->Count(); ++i) {
            if (!table->IsDue(i, now) || table->NextRun(i) != due) continue;
            StartDueTask(state, i, now, &outcome, counts);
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
    const int64_t now = state->scheduler.clock.Milliseconds();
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
    const ScheduleClock& clock = state->scheduler.clock;
    int64_t before = clock.Milliseconds();
    WakeReason woke = state->run.platform.waiter.Wait(asked);
    if (WaitWasGap(asked, clock.Milliseconds() - before)) state->gapEnd = clock.Seconds();
    return woke;
}

// Whether the pass after a wait that ended for woke looks at the file.
bool PassLooksAtFile(const WorkerState& state, WakeReason woke) {
    if (woke == WakeReason::kFileChanged || !state.changesTold || state.lookFailed) return true;
    if (state.watch->Held() || state.watch->ChangePending()) return true;
    if (woke == WakeReason::kTimeUp && state.fallbackWait) return true;
    return state.scheduler.clock.Milliseconds() - state.lastLookAt >= kFallbackWakeMilliseconds;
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
    if (!TakeTaskEnds(state->run.platform.processes, state->events, state->table, *state->sink,
                      &state->heartbeat.Counts())) {
        return false;
    }
    if (state->followsEarlierRuns) state->followsEarlierRuns = FollowsEarlierRuns(*state->table);
    return true;
}

void GiveHeartbeatWhenDue(WorkerState* state, int64_t now) {
    TaskCounts counts;
    if (!state->heartbeat.Take(now, &counts)) return;
    const TaskTable& table = *state->table;
    state->events.Heartbeat(
        HeartbeatFacts{state->watch->Path(), table.FileDigest(), table.VariantDigest(), table.Count(), counts});
}

// The first pass looks at the file: it may have changed since the start's look.
// The ends come before the due tasks: a task whose process just ended is no longer
// running. The state is written after a pass that recorded an end or started or
// skipped a task.
void RunPasses(WorkerState* state) {
    WakeReason woke = WakeReason::kFileChanged;
    state->followsEarlierRuns = FollowsEarlierRuns(*state->table);
    while (woke != WakeReason::kStopped && !state->run.stop.Requested()) {
        if (PassLooksAtFile(*state, woke)) ReloadWhenSettled(state, OnlyAFallbackLook(*state, woke));
        bool ended = TakeEndsOfThePass(state, woke);
        int64_t now = state->scheduler.clock.Seconds();
        bool scanned = now >= state->nothingDueBefore;  // a load forgets what it was
        TaskCounts* counts = &state->heartbeat.Counts();
        DueOutcome due = scanned ? StartDueTasks(state, now, counts) : DueOutcome{};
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
uint32_t LoadFailureCode(FileSystem& files, const char* path) {
    FileTimes times;
    uint32_t error = kNoError;
    if (files.ReadFileTimes(path, &times, &error)) return OutOfMemoryErrorCode();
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
    const ScheduleClock& clock = state->scheduler.clock;
    const int64_t giveUpAt = clock.Milliseconds() + kFirstLoadPatienceMilliseconds;
    // A held state file is read again within what is left of the start-pending wait.
    const int64_t startPendingEnd = giveUpAt + kSettleMilliseconds;
    for (;;) {
        int64_t now = clock.Milliseconds();
        bool comparable = watch->Note(now);
        if (!watch->Held() && (!comparable || watch->Settled(now))) {
            if (!PrepareLoad(state, watch->Path(), false)) {
                if (!HeldAfterFailedLoad(state)) return FirstLoad::kFailed;
            } else if (!comparable || watch->StillAsSeen()) {
                int64_t heldReadUntil = Earlier(now + kStateReadPatienceMilliseconds, startPendingEnd);
                state->keeper->ResumePrepared(state->table, heldReadUntil);
                TakeLoad(state, watch->Path());
                state->scheduleLoaded = true;
                return FirstLoad::kLoaded;
            } else {
                DropLoad(state, watch->Path());
                now = clock.Milliseconds();
                watch->Note(now);
                watch->Settled(now);
            }
            now = clock.Milliseconds();
        }
        if (now >= giveUpAt) return FirstLoad::kUnsettled;
        int64_t wait = Earlier(watch->RecheckAt(), giveUpAt) - now;
        WakeReason woke = state->run.platform.waiter.Wait(wait > 0 ? wait : 0);
        if (woke == WakeReason::kStopped || state->run.stop.Requested()) return FirstLoad::kUnsettled;
    }
}

// From start-pending to running: 0, or the code of the step that failed, taken
// before its message is logged.
uint32_t StartUp(WorkerState* state, Text* path) {
    uint32_t error = kNoError;
    const Platform& platform = state->run.platform;
    if (!state->run.status.StartPending(&error)) {
        return FailureCode(error, GeneralFailureErrorCode());
    }
    // Without its own path the program would read "default.ini" wherever it was
    // started: it starts not at all, and says so where no log file is needed.
    uint32_t pathError = kNoError;
    char basePath[kLongPathSize];
    if (!ModuleBasePath(platform.files, basePath, &pathError)) {
        char text[kErrorTextSize];
        ConsolePrint(kMsgNoExecutablePath, SystemErrorText(platform.errors, pathError, text, sizeof text), pathError);
        return pathError;
    }
    if (!BuildConfigPath(platform.files, path)) {
        ReportMessage(*state->sink, MessageKind::kOther, 0, kMsgIniLoadError, path->CStr());
        return OutOfMemoryErrorCode();
    }
    state->watch->UsePath(path->CStr());
    state->changesTold = platform.waiter.WatchFile(path->CStr());
    FirstLoad first = LoadFirstSchedule(state);
    if (first == FirstLoad::kFailed) {
        TaskTable* table = state->table;
        uint32_t code = table->ReaderRefusal() != kNoError ? table->ReaderRefusal() : LoadFailureCode(platform.files, path->CStr());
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
    if (!state->run.status.Running(&error)) return FailureCode(error, GeneralFailureErrorCode());
    return kNoError;
}

}  // namespace

// The service's run and a console run alike: the log, the console and the events.
// The log's own failures are events too.
uint32_t RunWorker(const WorkerRun& run) {
    LogSink log(run.platform);
    EventSink events(run.platform, log);
    log.TellFailuresTo(events.LogRules());
    return RunWorkerWith(run, events, events);
}

uint32_t RunWorkerWith(const WorkerRun& run, MessageSink& sink, WorkerEvents& events) {
    const ScheduleClock clock(run.platform.clock);
    const SchedulerRun scheduler{run.platform, clock, run.stop};
    TaskTable table(sink, run.platform, clock);
    Text path;
    ConfigWatch watch(run.platform);
    StateKeeper keeper(sink, scheduler);
    WorkerState state{run, scheduler, events, &table, &watch, &keeper, &sink};

    uint32_t code = StartUp(&state, &path);
    if (code == kNoError) RunPasses(&state);
    run.platform.waiter.StopWatching();
    return code;
}

#include "check/status_word.h"

#include <cstdio>
#include <cstring>

#include "check/local_time.h"
#include "check/status_facts.h"
#include "check/status_json.h"
#include "check/status_texts.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "platform/service_registry.h"
#include "scheduler/state_keeper.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_record.h"
#include "scheduler/task_listing.h"

namespace {

// The service's state; false (and a line that says why) when the manager cannot tell.
bool ShowServiceState(const Platform& platform, const char* serviceName, uint32_t* state) {
    uint32_t error = 0;
    if (!platform.registry.QueryServiceState(serviceName, state, &error)) {
        char text[kErrorTextSize];
        ConsolePrint(kStatusQueryFailed, serviceName, SystemErrorText(platform.errors, error, text, sizeof text));
        return false;
    }
    ConsolePrint(kStatusServiceFormat, serviceName, ServiceStateName(*state));
    return true;
}

// How the last start ended, for the times' line: nothing while it runs or when no end was recorded.
void FormatEnd(const TaskOutcome& outcome, char* text, size_t size) {
    text[0] = '\0';
    if (!outcome.ended || outcome.Running()) return;
    int length = 0;
    if (!outcome.statusKnown) {
        length = std::snprintf(text, size, "%s", kStatusEndUnknown);
    } else if (outcome.bySignal) {
        length = std::snprintf(text, size, kStatusEndSignal, static_cast<long>(outcome.code));
    } else {
        length = std::snprintf(text, size, kStatusEndExit, static_cast<long>(outcome.code));
    }
    if (outcome.durationMilliseconds < 0 || length < 0 || static_cast<size_t>(length) >= size) return;
    std::snprintf(text + length, size - static_cast<size_t>(length), kStatusEndTook,
                  static_cast<long long>(outcome.durationMilliseconds / 1000),
                  static_cast<long long>(outcome.durationMilliseconds % 1000));
}

// The running process, only while the same process (id and start time) runs.
void PrintRunning(ProcessStarter& starter, const TaskOutcome& outcome) {
    if (!outcome.Running() || !starter.Follow(outcome.running)) return;
    char since[kLocalTimeSize];
    FormatLocalTime(outcome.runningSince, since, sizeof since);
    ConsolePrint(kStatusRunningProcess, since, static_cast<unsigned long>(outcome.running.id));
}

void PrintCounts(const TaskOutcome& outcome) {
    if (outcome.starts == 0 && outcome.failedEnds == 0 && outcome.skips == 0 && outcome.failedStarts == 0) return;
    ConsolePrint(kStatusCounts, static_cast<long long>(outcome.starts), static_cast<long long>(outcome.failedEnds),
                 static_cast<long long>(outcome.skips), static_cast<long long>(outcome.failedStarts));
}

// writerRuns false: the process that wrote the state has ended, and no next start is coming.
void PrintTaskTimes(ProcessStarter& starter, const StateTask& task, bool writerRuns) {
    char last[kLocalTimeSize] = "";
    char next[kLocalTimeSize];
    char end[kStatusEndSize];
    if (task.started) {
        FormatLocalTime(task.lastStart, last, sizeof last);
    } else {
        std::snprintf(last, sizeof last, "%s", kStatusNever);
    }
    FormatLocalTime(task.nextStart, next, sizeof next);
    FormatEnd(task.outcome, end, sizeof end);
    if (task.kind != kStateKindPeriodic && !task.pending) {
        ConsolePrint(kStatusDoneTimes, last, end);
    } else if (!writerRuns && task.pending) {
        ConsolePrint(kStatusStoppedPendingTimes, last, end);
    } else if (!writerRuns) {
        ConsolePrint(kStatusStoppedTimes, last, end);
    } else if (task.kind == kStateKindPeriodic) {
        ConsolePrint(kStatusPeriodicTimes, last, end, next);
    } else {
        ConsolePrint(kStatusPendingTimes, last, end, next);
    }
    if (task.kind == kStateKindPeriodic && task.dropped > 0) {
        ConsolePrint(kStatusDropped, static_cast<long long>(task.dropped));
    }
    PrintRunning(starter, task.outcome);
    PrintCounts(task.outcome);
}

// The listing as a console run prints it, each task's first start counted by its
// delay (and its offset beside it), then each task's times.
void PrintTasks(ProcessStarter& starter, const StateRecord& record, bool writerRuns) {
    FILE* stream = ConsoleStream();
    int32_t unit = record.header.unit;
    PrintListingHead(stream, unit);
    for (int i = 0; i < record.Count(); ++i) {
        const StateTask& task = record.Task(i);
        const ListedOffset offset{record.header.splay, task.offset, true};
        PrintListedTask(stream, i + 1, task.kind != kStateKindPeriodic, task.interval / unit, task.delay / unit, offset,
                        record.Command(i));
        PrintTaskTimes(starter, task, writerRuns);
    }
    PrintListingEnd(stream);
}

void PrintState(const Platform& platform, const StateRecord& record, bool writerRuns) {
    char loaded[kLocalTimeSize];
    ConsolePrint(kStatusScheduleFormat, record.schedulePath.CStr(),
                 FormatLocalTime(record.header.loadTime, loaded, sizeof loaded));
    const unsigned long writer = record.header.writerId;
    const char* mode = record.header.serviceMode ? kModeService : kModeConsole;
    if (writerRuns) {
        ConsolePrint(kStatusWriterFormat, writer, mode);
    } else {
        ConsolePrint(kStatusWriterGoneFormat, writer, mode);
    }
    if (record.header.variantDigest[0] != '\0') {
        ConsolePrint(kStatusDigestsFormat, record.header.fileDigest, record.header.variantDigest);
    }
    PrintTasks(platform.processes, record, writerRuns);
    if (ScheduleChangedSince(platform, record)) ConsolePrint(kStatusFileChanged);
}

// true when the state was read and shown.
bool ShowState(const Platform& platform) {
    Text path;
    if (!BuildStatePath(platform.files, &path)) return false;
    StateRecord record;
    StateReadResult result = ReadStateFile(platform.files, path.CStr(), &record);
    switch (result.outcome) {
        case StateOutcome::kRead:
            PrintState(platform, record, StateWriterRuns(platform.files, path.CStr()));
            return true;
        case StateOutcome::kMissing:
            ConsolePrint(kStatusNoState, path.CStr());
            return false;
        case StateOutcome::kUnreadable: {
            char text[kErrorTextSize];
            ConsolePrint(kStatusUnreadable, path.CStr(), SystemErrorText(platform.errors, result.error, text, sizeof text));
            return false;
        }
        case StateOutcome::kMalformed:
            ConsolePrint(kStatusMalformed, path.CStr(), result.line);
            return false;
    }
    return false;
}

}  // namespace

int RunStatus(const Platform& platform, int argc, char** argv, const char* serviceName) {
    if (argc > 2 && std::strcmp(argv[2], kOptionJson) == 0) return RunStatusJson(platform, serviceName);
    uint32_t state = kServiceNotInstalled;
    bool known = ShowServiceState(platform, serviceName, &state);
    bool stateShown = ShowState(platform);
    return StatusExitOf(known, state, stateShown);
}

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
#include "platform/service_registry.h"
#include "scheduler/state_keeper.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_record.h"
#include "scheduler/task_listing.h"

namespace {

// The service's state; false (and a line that says why) when the manager cannot tell.
bool ShowServiceState(const char* serviceName, uint32_t* state) {
    uint32_t error = 0;
    if (!CurrentServiceRegistry().QueryServiceState(serviceName, state, &error)) {
        char text[kErrorTextSize];
        ConsolePrint(kStatusQueryFailed, serviceName, SystemErrorText(error, text, sizeof text));
        return false;
    }
    ConsolePrint(kStatusServiceFormat, serviceName, ServiceStateName(*state));
    return true;
}

void PrintTaskTimes(const StateTask& task) {
    char last[kLocalTimeSize] = "";
    char next[kLocalTimeSize];
    if (task.started) {
        FormatLocalTime(task.lastStart, last, sizeof last);
    } else {
        std::snprintf(last, sizeof last, "%s", kStatusNever);
    }
    FormatLocalTime(task.nextStart, next, sizeof next);
    if (task.kind == kStateKindPeriodic) {
        ConsolePrint(kStatusPeriodicTimes, last, next);
        if (task.dropped > 0) ConsolePrint(kStatusDropped, static_cast<long long>(task.dropped));
    } else if (task.pending) {
        ConsolePrint(kStatusPendingTimes, last, next);
    } else {
        ConsolePrint(kStatusDoneTimes, last);
    }
}

// The listing as a console run prints it, each task's first start counted by its
// delay (and its offset beside it), then each task's times.
void PrintTasks(const StateRecord& record) {
    FILE* stream = ConsoleStream();
    int32_t unit = record.header.unit;
    PrintListingHead(stream, unit);
    for (int i = 0; i < record.Count(); ++i) {
        const StateTask& task = record.Task(i);
        const ListedOffset offset{record.header.splay, task.offset, true};
        PrintListedTask(stream, i + 1, task.kind != kStateKindPeriodic, task.interval / unit, task.delay / unit, offset,
                        record.Command(i));
        PrintTaskTimes(task);
    }
    PrintListingEnd(stream);
}

void PrintState(const StateRecord& record) {
    char loaded[kLocalTimeSize];
    ConsolePrint(kStatusScheduleFormat, record.schedulePath.CStr(),
                 FormatLocalTime(record.header.loadTime, loaded, sizeof loaded));
    ConsolePrint(kStatusWriterFormat, static_cast<unsigned long>(record.header.writerId),
                 record.header.serviceMode ? kModeService : kModeConsole);
    if (record.header.variantDigest[0] != '\0') {
        ConsolePrint(kStatusDigestsFormat, record.header.fileDigest, record.header.variantDigest);
    }
    PrintTasks(record);
    if (ScheduleChangedSince(record)) ConsolePrint(kStatusFileChanged);
}

// true when the state was read and shown.
bool ShowState() {
    Text path;
    if (!BuildStatePath(&path)) return false;
    StateRecord record;
    StateReadResult result = ReadStateFile(path.CStr(), &record);
    switch (result.outcome) {
        case StateOutcome::kRead:
            PrintState(record);
            return true;
        case StateOutcome::kMissing:
            ConsolePrint(kStatusNoState, path.CStr());
            return false;
        case StateOutcome::kUnreadable: {
            char text[kErrorTextSize];
            ConsolePrint(kStatusUnreadable, path.CStr(), SystemErrorText(result.error, text, sizeof text));
            return false;
        }
        case StateOutcome::kMalformed:
            ConsolePrint(kStatusMalformed, path.CStr(), result.line);
            return false;
    }
    return false;
}

}  // namespace

int RunStatus(int argc, char** argv, const char* serviceName) {
    if (argc > 2 && std::strcmp(argv[2], kOptionJson) == 0) return RunStatusJson(serviceName);
    uint32_t state = kServiceNotInstalled;
    bool known = ShowServiceState(serviceName, &state);
    bool stateShown = ShowState();
    return StatusExitOf(known, state, stateShown);
}

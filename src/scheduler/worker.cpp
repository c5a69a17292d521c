#include "scheduler/worker.h"

#include <atomic>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "host/service_runtime.h"
#include "platform/error_codes.h"
#include "platform/platform.h"
#include "scheduler/file_stamp.h"
#include "scheduler/launch_command.h"
#include "scheduler/task_table.h"
#include "scheduler/worker_messages.h"

namespace {

// Written by the control handlers' threads, read by the worker at the top of every pass.
std::atomic<bool> g_stopRequested{false};

bool BuildConfigPath(Text* path) {
    path->Clear();
    return path->AppendCStr(ModuleBasePath()) && path->AppendCStr(kConfigExtension);
}

uint32_t PassSeconds(int32_t unit) {
    return static_cast<uint32_t>((unit + kPassesPerUnit - 1) / kPassesPerUnit);
}

// A failed capture changes nothing and says nothing; a failed reload keeps the old schedule.
void ReloadWhenChanged(TaskTable* table, const char* path, FileStamp* current, FileStamp* latest) {
    if (!latest->Capture(path)) return;
    if (!latest->SameAs(*current)) table->Load(path, true);
    current->CopyFrom(*latest);
}

void StartTask(TaskTable* table, int i) {
    const char* command = table->Commands().CStr(i);
    if (LaunchCommand(command)) {
        table->Flags(i) |= TaskTable::kHasRun;
        if (ConsoleMode()) ConsolePrint(kConsoleExecLine, command);
        return;
    }
    char errorText[kErrorTextSize];
    ConsoleEcho(LogMessage(kMsgExecuteError, command, SystemErrorText(errorText, sizeof errorText)));
}

// A periodic task moves to its next interval before its start is tried, so a
// failed start waits for that interval; a run-once task that failed stays due.
void StartDueTasks(TaskTable* table) {
    int64_t now = CurrentPlatform().Now();
    for (int i = 0; i < table->Count(); ++i) {
        if (!table->IsDue(i, now)) continue;
        table->NextRun(i) += table->Commands().Value(i);
        StartTask(table, i);
    }
}

void RunPasses(TaskTable* table, const char* path, FileStamp* current, FileStamp* latest) {
    while (!StopRequested()) {
        ReloadWhenChanged(table, path, current, latest);
        StartDueTasks(table);
        CurrentPlatform().SleepSeconds(PassSeconds(table->Unit()));
    }
}

// The code of the step that failed just now: the platform's last error, or fallback
// when the step left none.
uint32_t FailureCode(uint32_t fallback) {
    uint32_t code = CurrentPlatform().LastError();
    return code != kNoError ? code : fallback;
}

// A load fails when the file cannot be opened or memory runs out. The reader opens
// the file through the standard library, which leaves no code of the platform's:
// the file's stamps, read as the capture reads them, say why it cannot be opened;
// when they can be read, memory ran out.
uint32_t LoadFailureCode(const char* path) {
    FileTimes times;
    if (CurrentPlatform().ReadFileTimes(path, &times)) return OutOfMemoryErrorCode();
    return FailureCode(GeneralFailureErrorCode());
}

// From start-pending to running: 0, or the code of the step that failed, taken
// before its message is logged.
uint32_t StartUp(TaskTable* table, Text* path, FileStamp* current) {
    if (!ReportServiceStatus(kServiceStartPending, kNoError, kStartPendingWaitHint)) {
        return FailureCode(GeneralFailureErrorCode());
    }
    if (!BuildConfigPath(path)) {
        ConsoleEcho(LogMessage(kMsgIniLoadError, path->CStr()));
        return OutOfMemoryErrorCode();
    }
    if (!table->Load(path->CStr(), false)) {
        uint32_t code = LoadFailureCode(path->CStr());
        ConsoleEcho(LogMessage(kMsgIniLoadError, path->CStr()));
        return code;
    }
    if (!current->Capture(path->CStr())) {
        uint32_t code = FailureCode(GeneralFailureErrorCode());
        ConsoleEcho(LogMessage(kMsgIniCheckError, current->ErrorText()));
        return code;
    }
    if (!ReportServiceStatus(kServiceRunning, kNoError, 0)) return FailureCode(GeneralFailureErrorCode());
    return kNoError;
}

}  // namespace

uint32_t RunWorker(int, char**) {
    TaskTable table;
    Text path;
    FileStamp current;
    FileStamp latest;

    uint32_t code = StartUp(&table, &path, &current);
    if (code != kNoError) return code;
    RunPasses(&table, path.CStr(), &current, &latest);
    return kNoError;
}

void RequestStop() {
    g_stopRequested.store(true);
}

bool StopRequested() {
    return g_stopRequested.load();
}

void ClearStop() {
    g_stopRequested.store(false);
}

#include "scheduler/worker.h"

#include <atomic>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "host/service_runtime.h"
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

}  // namespace

void RunWorker(int, char**) {
    TaskTable table;
    Text path;
    FileStamp current;
    FileStamp latest;

    if (!ReportServiceStatus(kServiceStartPending, kNoError, kStartPendingWaitHint)) return;
    if (!BuildConfigPath(&path) || !table.Load(path.CStr(), false)) {
        ConsoleEcho(LogMessage(kMsgIniLoadError, path.CStr()));
        return;
    }
    if (!current.Capture(path.CStr())) {
        ConsoleEcho(LogMessage(kMsgIniCheckError, current.ErrorText()));
        return;
    }
    if (!ReportServiceStatus(kServiceRunning, kNoError, 0)) return;
    RunPasses(&table, path.CStr(), &current, &latest);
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

#include "host/console_mode.h"

#include <atomic>

#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/service_names.h"
#include "host/host_messages.h"
#include "platform/error_codes.h"
#include "platform/platform.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"

namespace {

// The console's stop events reach the run through the system's handler, which takes
// no argument: the stop of the run under way, null outside one.
std::atomic<StopRequest*> g_runStop{nullptr};

// The system's stop-only routine, in signal context: an atomic load and the request.
void RequestRunStop() {
    StopRequest* stop = g_runStop.load();
    if (stop) stop->Request();
}

}  // namespace

// A run that started and was stopped succeeded; one that could not start failed.
bool RunConsole(const Platform& platform) {
    ConsolePrint(kRunningFormat, kServiceDisplayName);
    StopRequest stop(platform.clock);
    g_runStop.store(&stop);
    // Without the handler the platform's stop-only routine, or its own default, still ends the run.
    uint32_t error = kNoError;
    if (!platform.console.InstallConsoleHandler(ConsoleCtrlHandler, RequestRunStop, &error)) {
        char text[kLastErrorTextSize];
        ConsolePrint(kConsoleHandlerFailed, LastErrorText(platform.errors, error, text, sizeof text));
    }
    const bool ran = RunWorker(WorkerRun{platform, stop, NoWorkerStatus()}) == kNoError;
    g_runStop.store(nullptr);
    return ran;
}

// Runs on a thread of the platform's: it only prints and requests the stop, which
// ends the worker's current sleep.
bool ConsoleCtrlHandler(uint32_t type) {
    if (type != kConsoleCtrlC && type != kConsoleCtrlBreak) return false;
    ConsolePrint(kStoppingFormat, kServiceDisplayName);
    RequestRunStop();
    return true;
}

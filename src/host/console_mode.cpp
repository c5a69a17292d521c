#include "host/console_mode.h"

#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/service_names.h"
#include "host/host_messages.h"
#include "platform/console_events.h"
#include "platform/error_codes.h"
#include "scheduler/worker.h"

// A run that started and was stopped succeeded; one that could not start failed.
bool RunConsole(int argc, char** argv) {
    ConsolePrint(kRunningFormat, kServiceDisplayName);
    // Without the handler the platform's stop-only routine, or its own default, still ends the run.
    uint32_t error = kNoError;
    if (!CurrentConsoleEvents().InstallConsoleHandler(ConsoleCtrlHandler, RequestStop, &error)) {
        char text[kLastErrorTextSize];
        ConsolePrint(kConsoleHandlerFailed, LastErrorText(error, text, sizeof text));
    }
    return RunWorker(argc, argv) == kNoError;
}

// Runs on a thread of the platform's: it only prints and requests the stop, which
// ends the worker's current sleep.
bool ConsoleCtrlHandler(uint32_t type) {
    if (type != kConsoleCtrlC && type != kConsoleCtrlBreak) return false;
    ConsolePrint(kStoppingFormat, kServiceDisplayName);
    RequestStop();
    return true;
}

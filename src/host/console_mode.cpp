#include "foundation/console.h"
#include "host/command_line.h"
#include "host/host_messages.h"
#include "host/service_names.h"
#include "platform/platform.h"
#include "scheduler/worker.h"

void RunConsole(int argc, char** argv) {
    ConsolePrint(kRunningFormat, kServiceDisplayName);
    // Without the handler Ctrl+C still ends the run, the platform's own way.
    CurrentPlatform().InstallConsoleHandler(ConsoleCtrlHandler);
    RunWorker(argc, argv);
}

// Runs on a thread of the platform's: it only prints and requests the stop, which
// ends the worker's current sleep.
bool ConsoleCtrlHandler(uint32_t type) {
    if (type != kConsoleCtrlC && type != kConsoleCtrlBreak) return false;
    ConsolePrint(kStoppingFormat, kServiceDisplayName);
    RequestStop();
    return true;
}

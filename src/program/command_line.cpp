#include "program/command_line.h"

#include "check/check_messages.h"
#include "check/check_word.h"
#include "check/status_texts.h"
#include "check/status_word.h"
#include "foundation/ascii.h"
#include "foundation/console.h"
#include "foundation/service_names.h"
#include "host/console_mode.h"
#include "host/host_messages.h"
#include "host/installer.h"
#include "host/service_runtime.h"
#include "platform/error_codes.h"
#include "platform/service_host.h"
#include "program/install_words.h"

namespace {

constexpr int kExitSuccess = 0;
// Every failure (the dispatcher's too: the process was not started by the service
// manager), and a service's exit code that an exit status cannot carry.
constexpr int kExitFailure = 1;
// Words that the action does not take: the usage lines were printed, nothing was done.
constexpr int kExitWrongWords = 2;
constexpr uint32_t kLargestExitStatus = 255;

enum class Action { kService, kInstall, kRemove, kConsole, kCheck, kStatus };

struct CommandWord {
    const char* word;
    Action action;
};

constexpr CommandWord kCommandWords[] = {
    {kWordInstall, Action::kInstall},
    {kWordRemove, Action::kRemove},
    {kWordDebug, Action::kConsole},
    {kWordRun, Action::kConsole},
    {kWordCheck, Action::kCheck},
    {kWordStatus, Action::kStatus},
};

// Only the first argument counts; one leading '-' or '/' is dropped.
Action ActionOf(int argc, char** argv) {
    if (argc < 2 || !argv[1]) return Action::kService;
    const char* word = argv[1];
    if (*word == '-' || *word == '/') ++word;
    for (const CommandWord& candidate : kCommandWords) {
        if (EqualsIgnoringCase(word, candidate.word)) return candidate.action;
    }
    return Action::kService;
}

int ExitStatusOf(bool succeeded) {
    return succeeded ? kExitSuccess : kExitFailure;
}

// A service that stopped with an error ends the process with that code, so that a
// manager that reads exit statuses sees the failure too.
int ExitStatusOfService(uint32_t exitCode) {
    if (exitCode == kNoError) return kExitSuccess;
    return exitCode <= kLargestExitStatus ? static_cast<int>(exitCode) : kExitFailure;
}

// Nobody reads the output of a process that the service manager started; under
// systemd it would fill the journal at every start.
void PrintUsage() {
    if (CurrentServiceHost().StartedByServiceManager()) return;
    PrintUsageLines();
    ConsolePrint(kDispatcherCalled);
    ConsolePrint(kDispatcherWait);
}

int RunInstall(int argc, char** argv) {
    InstallRequest request;
    if (!ReadInstallRequest(argc, argv, 2, &request)) return kExitWrongWords;
    return ExitStatusOf(InstallService(request));
}

// Returns when the service has stopped, or at once when the process was not
// started by the service manager. Someone who typed the program's name to see its
// usage is no failure of the service's: that writes no event.
int RunServiceDispatcher() {
    uint32_t error = kNoError;
    if (RunAsService(&error)) return ExitStatusOfService(ServiceExitCode());
    if (error != NotStartedByServiceManagerErrorCode()) ReportErrorEvent(kDispatcherFailed, error);
    return kExitFailure;
}

}  // namespace

void PrintUsageLines() {
    ConsolePrint(kUsageInstall, kProgramName);
    ConsolePrint(kUsageRemove, kProgramName);
    ConsolePrint(kUsageRun, kProgramName);
    ConsolePrint(kUsageCheck, kProgramName);
    ConsolePrint(kUsageStatus, kProgramName);
}

int MorvaneMain(int argc, char** argv) {
    switch (ActionOf(argc, argv)) {
        case Action::kInstall:
            return RunInstall(argc, argv);
        case Action::kRemove:
            return ExitStatusOf(RemoveService());
        case Action::kConsole:
            SetConsoleMode(true);
            return ExitStatusOf(RunConsole(argc, argv));
        case Action::kCheck:
            return RunCheck(argc, argv);
        case Action::kStatus:
            return RunStatus(argc, argv, kServiceName);
        case Action::kService:
            break;
    }
    PrintUsage();
    return RunServiceDispatcher();
}

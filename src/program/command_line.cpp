#include "program/command_line.h"

#include "check/check_messages.h"
#include "check/check_word.h"
#include "check/status_texts.h"
#include "check/status_word.h"
#include "foundation/ascii.h"
#include "foundation/console.h"
#include "foundation/control_mask.h"
#include "foundation/service_names.h"
#include "host/console_mode.h"
#include "host/host_messages.h"
#include "host/installer.h"
#include "host/service_runtime.h"
#include "platform/error_codes.h"
#include "platform/platform.h"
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
void PrintUsage(const Platform& platform) {
    if (platform.service.StartedByServiceManager()) return;
    PrintUsageLines();
    ConsolePrint(kDispatcherCalled);
    ConsolePrint(kDispatcherWait);
}

int RunInstall(const Platform& platform, int argc, char** argv) {
    InstallRequest request;
    if (!ReadInstallRequest(argc, argv, 2, &request)) return kExitWrongWords;
    return ExitStatusOf(InstallService(platform, request));
}

// Returns when the service has stopped, or at once when the process was not
// started by the service manager. Someone who typed the program's name to see its
// usage is no failure of the service's: that writes no event.
int RunServiceDispatcher(const Platform& platform) {
    ServiceRuntime runtime(platform);
    uint32_t error = kNoError;
    if (runtime.Run(&error)) return ExitStatusOfService(runtime.ExitCode());
    if (error != NotStartedByServiceManagerErrorCode()) runtime.ReportErrorEvent(kDispatcherFailed, error);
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

int MorvaneMain(const Platform& platform, int argc, char** argv) {
    SetTextsHoldUtf8Controls(platform.encoding.TextsAreUtf8());
    switch (ActionOf(argc, argv)) {
        case Action::kInstall:
            return RunInstall(platform, argc, argv);
        case Action::kRemove:
            return ExitStatusOf(RemoveService(platform));
        case Action::kConsole:
            SetConsoleMode(true);
            return ExitStatusOf(RunConsole(platform));
        case Action::kCheck:
            return RunCheck(platform, argc, argv);
        case Action::kStatus:
            return RunStatus(platform, argc, argv, kServiceName);
        case Action::kService:
            break;
    }
    PrintUsage(platform);
    return RunServiceDispatcher(platform);
}

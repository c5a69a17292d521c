#include "host/installer.h"

#include <cstdio>

#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/service_names.h"
#include "host/host_messages.h"
#include "host/old_example.h"
#include "platform/clock.h"
#include "platform/error_codes.h"
#include "platform/file_system.h"
#include "platform/service_registry.h"

namespace {

char g_lastErrorText[kLastErrorTextSize];

// The text and code of the call that failed.
const char* FailureText(uint32_t code) {
    return LastErrorText(code, g_lastErrorText, sizeof g_lastErrorText);
}

// Each step's message; a stop that failed was told by the wait.
void PrintFailure(const ServiceStepFailure& failure) {
    const char* text = FailureText(failure.code);
    switch (failure.step) {
        case ServiceStep::kOpenManager: return ConsolePrint(kOpenManagerFailed, text);
        case ServiceStep::kCreate: return ConsolePrint(kCreateServiceFailed, text);
        case ServiceStep::kOpen: return ConsolePrint(kOpenServiceFailed, text);
        case ServiceStep::kChangeStart: return ConsolePrint(kChangeServiceFailed, text);
        case ServiceStep::kDelayedStart:
        case ServiceStep::kDescribe:
        case ServiceStep::kRestartAfterFault: return ConsolePrint(kDescribeServiceFailed, text);
        case ServiceStep::kAddEventSource: return ConsolePrint(kAddEventSourceFailed, text);
        case ServiceStep::kStop: return;
        case ServiceStep::kDelete: return ConsolePrint(kDeleteServiceFailed, text);
        case ServiceStep::kDeleteEventSource: return ConsolePrint(kDeleteEventSourceFailed, text);
    }
}

bool IsRegistrationStep(ServiceStep step) {
    return step == ServiceStep::kOpenManager || step == ServiceStep::kCreate || step == ServiceStep::kOpen;
}

// The source goes only once the registration is gone.
bool IsEventSourceRemoval(ServiceStep step) {
    return step == ServiceStep::kDeleteEventSource;
}

bool IsAnyFailed(const ServiceTaskOutcome& outcome, bool (*selects)(ServiceStep)) {
    for (int i = 0; i < outcome.Count(); ++i) {
        if (selects(outcome.At(i).step)) return true;
    }
    return false;
}

// In the order they failed, those that selects picks (or, with wanted false, all others).
void PrintFailures(const ServiceTaskOutcome& outcome, bool (*selects)(ServiceStep), bool wanted) {
    for (int i = 0; i < outcome.Count(); ++i) {
        if (selects(outcome.At(i).step) == wanted) PrintFailure(outcome.At(i));
    }
}

// Prints the stop and the wait for it, one dot a second for as long as the service stops.
class ConsoleStopWatcher : public StopWatcher {
public:
    void StopRequested() override {
        ConsolePrint(kStoppingServiceFormat, kServiceDisplayName);
        CurrentClock().SleepSeconds(1);
    }
    void StillStopping() override {
        ConsolePrint(kStopWaitDot);
        CurrentClock().SleepSeconds(1);
    }
    void StopEnded(bool stopped) override {
        ConsolePrint(stopped ? kStoppedFormat : kFailedToStopFormat, kServiceDisplayName);
    }
};

}  // namespace

bool InstallService(const InstallRequest& request) {
    char path[kModuleFileNameSize];
    uint32_t error = kNoError;
    if (!CurrentFileSystem().ExecutablePath(path, sizeof path, &error)) {
        ConsolePrint(kUnableToInstall, kServiceDisplayName, FailureText(error));
        return false;
    }
    char commandLine[kQuotedCommandLineSize];
    std::snprintf(commandLine, sizeof commandLine, kQuotedCommandLine, path);

    const ServiceInstallation installation = {kServiceName, kServiceDisplayName, path,
                                              commandLine,  request.start,       request.takeOver,
                                              kServiceDescription, kServiceName};
    ServiceTaskOutcome outcome;
    CurrentServiceRegistry().InstallService(installation, &outcome);
    PrintFailures(outcome, IsRegistrationStep, true);
    bool registered = !IsAnyFailed(outcome, IsRegistrationStep);
    if (registered) ConsolePrint(kInstalledFormat, kServiceDisplayName);
    // Each later step reported its own failure, counts as one, and never undid the service.
    PrintFailures(outcome, IsRegistrationStep, false);
    bool installed = outcome.Count() == 0;
    if (installed && request.replaceOldExample) installed = ReplaceOldExampleSchedule();
    return installed;
}

bool RemoveService() {
    ConsoleStopWatcher watcher;
    ServiceTaskOutcome outcome;
    CurrentServiceRegistry().RemoveService(kServiceName, kServiceName, watcher, &outcome);
    bool deleted = !IsAnyFailed(outcome, IsRegistrationStep) && !outcome.Failed(ServiceStep::kDelete);
    PrintFailures(outcome, IsEventSourceRemoval, false);
    if (deleted) ConsolePrint(kRemovedFormat, kServiceDisplayName);
    PrintFailures(outcome, IsEventSourceRemoval, true);
    return outcome.Count() == 0;
}

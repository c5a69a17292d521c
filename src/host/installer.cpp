#include "host/installer.h"

#include <cstdio>

#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/service_names.h"
#include "host/host_messages.h"
#include "host/old_example.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

namespace {

// The text and code of the call that failed, into text (kLastErrorTextSize bytes).
const char* FailureText(ErrorTexts& texts, uint32_t code, char* text) {
    return LastErrorText(texts, code, text, kLastErrorTextSize);
}

// Each step's message; a stop that failed was told by the wait.
void PrintFailure(ErrorTexts& texts, const ServiceStepFailure& failure) {
    char buffer[kLastErrorTextSize];
    const char* text = FailureText(texts, failure.code, buffer);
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
void PrintFailures(ErrorTexts& texts, const ServiceTaskOutcome& outcome, bool (*selects)(ServiceStep), bool wanted) {
    for (int i = 0; i < outcome.Count(); ++i) {
        if (selects(outcome.At(i).step) == wanted) PrintFailure(texts, outcome.At(i));
    }
}

// Prints the stop and the wait for it, one dot a second for as long as the service stops.
class ConsoleStopWatcher : public StopWatcher {
public:
    explicit ConsoleStopWatcher(Clock& clock) : clock_(clock) {}
    void StopRequested() override {
        ConsolePrint(kStoppingServiceFormat, kServiceDisplayName);
        clock_.SleepSeconds(1);
    }
    void StillStopping() override {
        ConsolePrint(kStopWaitDot);
        clock_.SleepSeconds(1);
    }
    void StopEnded(bool stopped) override {
        ConsolePrint(stopped ? kStoppedFormat : kFailedToStopFormat, kServiceDisplayName);
    }

private:
    Clock& clock_;
};

}  // namespace

bool InstallService(const Platform& platform, const InstallRequest& request) {
    char path[kModuleFileNameSize];
    uint32_t error = kNoError;
    if (!platform.files.ExecutablePath(path, sizeof path, &error)) {
        char text[kLastErrorTextSize];
        ConsolePrint(kUnableToInstall, kServiceDisplayName, FailureText(platform.errors, error, text));
        return false;
    }
    char commandLine[kQuotedCommandLineSize];
    std::snprintf(commandLine, sizeof commandLine, kQuotedCommandLine, path);

    const ServiceInstallation installation = {kServiceName, kServiceDisplayName, path,
                                              commandLine,  request.start,       request.takeOver,
                                              kServiceDescription, kServiceName};
    ServiceTaskOutcome outcome;
    platform.registry.InstallService(installation, &outcome);
    PrintFailures(platform.errors, outcome, IsRegistrationStep, true);
    bool registered = !IsAnyFailed(outcome, IsRegistrationStep);
    if (registered) ConsolePrint(kInstalledFormat, kServiceDisplayName);
    // Each later step reported its own failure, counts as one, and never undid the service.
    PrintFailures(platform.errors, outcome, IsRegistrationStep, false);
    bool installed = outcome.Count() == 0;
    if (installed && request.replaceOldExample) installed = ReplaceOldExampleSchedule(platform);
    return installed;
}

bool RemoveService(const Platform& platform) {
    ConsoleStopWatcher watcher(platform.clock);
    ServiceTaskOutcome outcome;
    platform.registry.RemoveService(kServiceName, kServiceName, watcher, &outcome);
    bool deleted = !IsAnyFailed(outcome, IsRegistrationStep) && !outcome.Failed(ServiceStep::kDelete);
    PrintFailures(platform.errors, outcome, IsEventSourceRemoval, false);
    if (deleted) ConsolePrint(kRemovedFormat, kServiceDisplayName);
    PrintFailures(platform.errors, outcome, IsEventSourceRemoval, true);
    return outcome.Count() == 0;
}

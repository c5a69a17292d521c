#include "host/installer.h"

#include <cstdio>

#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/service_names.h"
#include "host/host_messages.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

namespace {

char g_lastErrorText[kLastErrorTextSize];

// The text and code of the call that failed last; read before any other call can change it.
const char* FailureText() {
    return LastErrorText(g_lastErrorText, sizeof g_lastErrorText);
}

// Sends the stop control and waits for as long as the service reports stop-pending.
// A refused control (the service is not running) prints nothing. False when it failed to stop.
bool StopRunningService(Platform& platform, ManagerHandle service) {
    ServiceStatus status = {};
    if (!platform.SendStopControl(service, &status)) return true;
    ConsolePrint(kStoppingServiceFormat, kServiceDisplayName);
    platform.SleepSeconds(1);
    while (platform.QueryManagedService(service, &status) && status.currentState == kServiceStopPending) {
        ConsolePrint(kStopWaitDot);
        platform.SleepSeconds(1);
    }
    bool stopped = status.currentState == kServiceStopped;
    ConsolePrint(stopped ? kStoppedFormat : kFailedToStopFormat, kServiceDisplayName);
    return stopped;
}

// The description that the services console shows; a failure leaves the service installed.
bool DescribeService(Platform& platform, ManagerHandle service) {
    if (platform.DescribeManagedService(service, kServiceDescription)) return true;
    ConsolePrint(kDescribeServiceFailed, FailureText());
    return false;
}

// The event log's source, with the executable's own message table, so that the
// viewer shows the events' strings; a failure leaves the service installed.
bool AddEventSource(Platform& platform, const char* executable) {
    if (platform.AddEventSource(kServiceName, executable)) return true;
    ConsolePrint(kAddEventSourceFailed, FailureText());
    return false;
}

// A source that is not there (the service was registered without one) is no failure.
bool DeleteEventSource(Platform& platform) {
    if (platform.DeleteEventSource(kServiceName) || platform.LastError() == NotFoundErrorCode()) return true;
    ConsolePrint(kDeleteEventSourceFailed, FailureText());
    return false;
}

}  // namespace

bool InstallService() {
    Platform& platform = CurrentPlatform();
    char path[kModuleFileNameSize];
    if (!platform.ExecutablePath(path, sizeof path)) {
        ConsolePrint(kUnableToInstall, kServiceDisplayName, FailureText());
        return false;
    }
    char commandLine[kQuotedCommandLineSize];
    std::snprintf(commandLine, sizeof commandLine, kQuotedCommandLine, path);

    ManagerHandle manager = platform.OpenManager();
    if (!manager) {
        ConsolePrint(kOpenManagerFailed, FailureText());
        return false;
    }
    ManagerHandle service = platform.CreateManagedService(manager, kServiceName, kServiceDisplayName, commandLine);
    bool installed = service != 0;
    if (installed) {
        ConsolePrint(kInstalledFormat, kServiceDisplayName);
        // Each later step reports its own failure, counts as one, and never undoes the service.
        installed = DescribeService(platform, service);
        platform.CloseManagerHandle(service);
        installed = AddEventSource(platform, path) && installed;
    } else {
        ConsolePrint(kCreateServiceFailed, FailureText());
    }
    platform.CloseManagerHandle(manager);
    return installed;
}

bool RemoveService() {
    Platform& platform = CurrentPlatform();
    ManagerHandle manager = platform.OpenManager();
    if (!manager) {
        ConsolePrint(kOpenManagerFailed, FailureText());
        return false;
    }
    ManagerHandle service = platform.OpenManagedService(manager, kServiceName);
    if (!service) {
        ConsolePrint(kOpenServiceFailed, FailureText());
        platform.CloseManagerHandle(manager);
        return false;
    }
    bool removed = StopRunningService(platform, service);
    if (platform.DeleteManagedService(service)) {
        ConsolePrint(kRemovedFormat, kServiceDisplayName);
        removed = DeleteEventSource(platform) && removed;
    } else {
        ConsolePrint(kDeleteServiceFailed, FailureText());
        removed = false;
    }
    platform.CloseManagerHandle(service);
    platform.CloseManagerHandle(manager);
    return removed;
}

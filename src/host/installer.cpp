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

// Sends the stop control and waits for as long as the service reports stop-pending.
// A refused control (the service is not running) prints nothing. False when it failed to stop.
bool StopRunningService(ServiceRegistry& registry, ManagerHandle service) {
    ServiceStatus status = {};
    if (!registry.SendStopControl(service, &status, nullptr)) return true;
    ConsolePrint(kStoppingServiceFormat, kServiceDisplayName);
    Clock& clock = CurrentClock();
    clock.SleepSeconds(1);
    while (registry.QueryManagedService(service, &status, nullptr) && status.currentState == kServiceStopPending) {
        ConsolePrint(kStopWaitDot);
        clock.SleepSeconds(1);
    }
    bool stopped = status.currentState == kServiceStopped;
    ConsolePrint(stopped ? kStoppedFormat : kFailedToStopFormat, kServiceDisplayName);
    return stopped;
}

// The start type and the program of the registration. A new service registered for
// a demand start needs neither; one that was there before gets both, and loses a
// delay that it had unless it is to keep one. A failure leaves the service installed.
bool ConfigureStart(ServiceRegistry& registry, ManagerHandle service, const char* commandLine, StartType start,
                    bool existed) {
    const bool delayed = start == StartType::kDelayed;
    if (!existed && start == StartType::kDemand) return true;
    uint32_t error = kNoError;
    if (!registry.ChangeManagedService(service, kServiceDisplayName, commandLine, start, &error)) {
        ConsolePrint(kChangeServiceFailed, FailureText(error));
        return false;
    }
    if (!existed && !delayed) return true;
    if (registry.SetDelayedAutoStart(service, delayed, &error)) return true;
    ConsolePrint(kDescribeServiceFailed, FailureText(error));
    return false;
}

// The registration that is there, when it is to be taken over; else a new one.
ManagerHandle OpenOrCreateService(ServiceRegistry& registry, ManagerHandle manager, const char* commandLine,
                                  bool takeOver, bool* existed, uint32_t* error) {
    ManagerHandle service = takeOver ? registry.OpenManagedService(manager, kServiceName, nullptr) : 0;
    *existed = service != 0;
    if (service) return service;
    return registry.CreateManagedService(manager, kServiceName, kServiceDisplayName, commandLine, error);
}

// The description that the services console shows; a failure leaves the service installed.
bool DescribeService(ServiceRegistry& registry, ManagerHandle service) {
    uint32_t error = kNoError;
    if (registry.DescribeManagedService(service, kServiceDescription, &error)) return true;
    ConsolePrint(kDescribeServiceFailed, FailureText(error));
    return false;
}

// The service manager's recovery from a fault; a failure leaves the service installed.
bool SetRestartAfterFault(ServiceRegistry& registry, ManagerHandle service) {
    uint32_t error = kNoError;
    if (registry.SetRestartAfterFault(service, &error)) return true;
    ConsolePrint(kDescribeServiceFailed, FailureText(error));
    return false;
}

// The event log's source, with the executable's own message table, so that the
// viewer shows the events' strings; a failure leaves the service installed.
bool AddEventSource(ServiceRegistry& registry, const char* executable) {
    uint32_t error = kNoError;
    if (registry.AddEventSource(kServiceName, executable, &error)) return true;
    ConsolePrint(kAddEventSourceFailed, FailureText(error));
    return false;
}

// A source that is not there (the service was registered without one) is no failure.
bool DeleteEventSource(ServiceRegistry& registry) {
    uint32_t error = kNoError;
    if (registry.DeleteEventSource(kServiceName, &error) || error == NotFoundErrorCode()) return true;
    ConsolePrint(kDeleteEventSourceFailed, FailureText(error));
    return false;
}

}  // namespace

bool InstallService(const InstallRequest& request) {
    ServiceRegistry& registry = CurrentServiceRegistry();
    char path[kModuleFileNameSize];
    uint32_t error = kNoError;
    if (!CurrentFileSystem().ExecutablePath(path, sizeof path, &error)) {
        ConsolePrint(kUnableToInstall, kServiceDisplayName, FailureText(error));
        return false;
    }
    char commandLine[kQuotedCommandLineSize];
    std::snprintf(commandLine, sizeof commandLine, kQuotedCommandLine, path);

    ManagerHandle manager = registry.OpenManager(&error);
    if (!manager) {
        ConsolePrint(kOpenManagerFailed, FailureText(error));
        return false;
    }
    bool existed = false;
    ManagerHandle service = OpenOrCreateService(registry, manager, commandLine, request.takeOver, &existed, &error);
    bool installed = service != 0;
    if (installed) {
        ConsolePrint(kInstalledFormat, kServiceDisplayName);
        // Each later step reports its own failure, counts as one, and never undoes the service.
        installed = ConfigureStart(registry, service, commandLine, request.start, existed);
        installed = DescribeService(registry, service) && installed;
        installed = SetRestartAfterFault(registry, service) && installed;
        registry.CloseManagerHandle(service);
        installed = AddEventSource(registry, path) && installed;
    } else {
        ConsolePrint(kCreateServiceFailed, FailureText(error));
    }
    registry.CloseManagerHandle(manager);
    if (installed && request.replaceOldExample) installed = ReplaceOldExampleSchedule();
    return installed;
}

bool RemoveService() {
    ServiceRegistry& registry = CurrentServiceRegistry();
    uint32_t error = kNoError;
    ManagerHandle manager = registry.OpenManager(&error);
    if (!manager) {
        ConsolePrint(kOpenManagerFailed, FailureText(error));
        return false;
    }
    ManagerHandle service = registry.OpenManagedService(manager, kServiceName, &error);
    if (!service) {
        ConsolePrint(kOpenServiceFailed, FailureText(error));
        registry.CloseManagerHandle(manager);
        return false;
    }
    bool removed = StopRunningService(registry, service);
    if (registry.DeleteManagedService(service, &error)) {
        ConsolePrint(kRemovedFormat, kServiceDisplayName);
        removed = DeleteEventSource(registry) && removed;
    } else {
        ConsolePrint(kDeleteServiceFailed, FailureText(error));
        removed = false;
    }
    registry.CloseManagerHandle(service);
    registry.CloseManagerHandle(manager);
    return removed;
}

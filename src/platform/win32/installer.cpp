// May include: <windows.h>. The installer side of the service manager.
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

// No dependencies: a list of zero-terminated names ended by an empty one.
constexpr char kNoDependencies[] = "\0";
constexpr char kLocalSystemAccount[] = "LocalSystem";
constexpr char kNoPassword[] = "";

// Adds step with the calling thread's last error when the call failed; true when it succeeded.
bool Checked(BOOL succeeded, ServiceStep step, ServiceTaskOutcome* outcome) {
    if (!succeeded) outcome->Add(step, GetLastError());
    return succeeded != 0;
}

// No load-order group, no tag, the LocalSystem account (no account name, no password).
SC_HANDLE CreateDemandStartService(SC_HANDLE manager, const ServiceInstallation& installation) {
    return CreateServiceA(manager, installation.name, installation.displayName, SERVICE_ALL_ACCESS,
                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                          installation.commandLine, nullptr, nullptr, kNoDependencies, nullptr, nullptr);
}

// A system that cannot report the flag (it fails with ERROR_INVALID_LEVEL) has none set.
bool DelayedAutoStartIsSet(SC_HANDLE service) {
    SERVICE_DELAYED_AUTO_START_INFO info = {};
    DWORD needed = 0;
    if (QueryServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, reinterpret_cast<LPBYTE>(&info),
                             sizeof info, &needed)) {
        return info.fDelayedAutostart != FALSE;
    }
    // Any other failure counts as set, so that SetDelayedAutoStart still tries to clear the flag
    // and reports what goes wrong.
    return GetLastError() != ERROR_INVALID_LEVEL;
}

// Sets or clears the delay of an automatic start; clearing one the system cannot report is no failure.
BOOL SetDelayedAutoStart(SC_HANDLE service, bool delayed) {
    if (!delayed && !DelayedAutoStartIsSet(service)) return TRUE;
    SERVICE_DELAYED_AUTO_START_INFO info = {delayed ? TRUE : FALSE};
    return ChangeServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info);
}

// The start type and the program of the registration. A new service registered for
// a demand start needs neither; one that was there before gets both, and loses a
// delay that it had unless it is to keep one. The delayed start is an automatic one;
// its delay is a flag of its own.
void ConfigureStart(SC_HANDLE service, const ServiceInstallation& installation, bool existed,
                    ServiceTaskOutcome* outcome) {
    const bool delayed = installation.start == StartType::kDelayed;
    if (!existed && installation.start == StartType::kDemand) return;
    DWORD startType = installation.start == StartType::kDemand ? SERVICE_DEMAND_START : SERVICE_AUTO_START;
    if (!Checked(ChangeServiceConfigA(service, SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL,
                                      installation.commandLine, nullptr, nullptr, kNoDependencies,
                                      kLocalSystemAccount, kNoPassword, installation.displayName),
                 ServiceStep::kChangeStart, outcome)) {
        return;
    }
    if (!existed && !delayed) return;
    Checked(SetDelayedAutoStart(service, delayed), ServiceStep::kDelayedStart, outcome);
}

constexpr DWORD kMillisecondsPerSecond = 1000;
// The count of faults that picks the action starts again after a day without one.
constexpr DWORD kFaultCountResetSeconds = 24 * 60 * 60;
// The first, second and later faults, as the services console shows them; the
// manager repeats the last action for every fault past the list.
constexpr DWORD kFaultActions = 3;

// No reboot message and no command: those stay as they are.
BOOL SetRestartAfterFault(SC_HANDLE service) {
    const SC_ACTION restart = {SC_ACTION_RESTART, kRestartAfterFaultSeconds * kMillisecondsPerSecond};
    SC_ACTION restarts[kFaultActions] = {restart, restart, restart};
    SERVICE_FAILURE_ACTIONSA actions = {kFaultCountResetSeconds, nullptr, nullptr, kFaultActions, restarts};
    return ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &actions);
}

BOOL Describe(SC_HANDLE service, const char* description) {
    SERVICE_DESCRIPTIONA text = {const_cast<LPSTR>(description)};
    return ChangeServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, &text);
}

// The application log's sources are subkeys of this key.
constexpr char kApplicationLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr int kEventSourceKeySize = 512;
// The event types the source reports: error, warning and information.
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// The registry routines return their error instead of setting the last error.
LSTATUS EventSourceKey(const char* source, char* key) {
    int length = std::snprintf(key, kEventSourceKeySize, "%s%s", kApplicationLogKey, source);
    return length < 0 || length >= kEventSourceKeySize ? ERROR_FILENAME_EXCED_RANGE : ERROR_SUCCESS;
}

LSTATUS WriteSourceValues(HKEY key, const char* messageFile) {
    const DWORD fileSize = static_cast<DWORD>(std::strlen(messageFile) + 1);
    LSTATUS status = RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                                    reinterpret_cast<const BYTE*>(messageFile), fileSize);
    if (status != ERROR_SUCCESS) return status;
    return RegSetValueExA(key, "TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kTypesSupported),
                          sizeof kTypesSupported);
}

LSTATUS AddEventSource(const char* source, const char* messageFile) {
    char keyName[kEventSourceKeySize];
    LSTATUS status = EventSourceKey(source, keyName);
    if (status != ERROR_SUCCESS) return status;
    HKEY key = nullptr;
    status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                             nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = WriteSourceValues(key, messageFile);
    RegCloseKey(key);
    return status;
}

// A source that is not there (the service was registered without one) is no failure.
LSTATUS DeleteEventSource(const char* source) {
    char keyName[kEventSourceKeySize];
    LSTATUS status = EventSourceKey(source, keyName);
    if (status == ERROR_SUCCESS) status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

void AddRegistryFailure(LSTATUS status, ServiceStep step, ServiceTaskOutcome* outcome) {
    if (status != ERROR_SUCCESS) outcome->Add(step, static_cast<uint32_t>(status));
}

// Sends the stop control and waits for as long as the service reports stop-pending.
// A refused control (the service is not running) is not told. False when it failed to stop.
bool StopRunningService(SC_HANDLE service, StopWatcher& watcher) {
    SERVICE_STATUS status = {};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return true;
    watcher.StopRequested();
    while (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOP_PENDING) {
        watcher.StillStopping();
    }
    bool stopped = status.dwCurrentState == SERVICE_STOPPED;
    watcher.StopEnded(stopped);
    return stopped;
}

}  // namespace

void Win32ServiceRegistry::InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!Checked(manager != nullptr, ServiceStep::kOpenManager, outcome)) return;
    SC_HANDLE service = installation.takeOver ? OpenServiceA(manager, installation.name, SERVICE_ALL_ACCESS) : nullptr;
    const bool existed = service != nullptr;
    if (!existed) service = CreateDemandStartService(manager, installation);
    if (Checked(service != nullptr, ServiceStep::kCreate, outcome)) {
        ConfigureStart(service, installation, existed, outcome);
        Checked(Describe(service, installation.description), ServiceStep::kDescribe, outcome);
        Checked(SetRestartAfterFault(service), ServiceStep::kRestartAfterFault, outcome);
        CloseServiceHandle(service);
        AddRegistryFailure(AddEventSource(installation.eventSource, installation.path), ServiceStep::kAddEventSource,
                           outcome);
    }
    CloseServiceHandle(manager);
}

void Win32ServiceRegistry::RemoveService(const char* name, const char* eventSource, StopWatcher& watcher,
                                         ServiceTaskOutcome* outcome) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!Checked(manager != nullptr, ServiceStep::kOpenManager, outcome)) return;
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (Checked(service != nullptr, ServiceStep::kOpen, outcome)) {
        if (!StopRunningService(service, watcher)) outcome->Add(ServiceStep::kStop, ERROR_SUCCESS);
        if (Checked(DeleteService(service), ServiceStep::kDelete, outcome)) {
            AddRegistryFailure(DeleteEventSource(eventSource), ServiceStep::kDeleteEventSource, outcome);
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// May include: <windows.h>. The installer side of the service manager.
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

// No dependencies: a list of zero-terminated names ended by an empty one.
constexpr char kNoDependencies[] = "\0";

SC_HANDLE AsServiceHandle(ManagerHandle handle) {
    return reinterpret_cast<SC_HANDLE>(handle);
}

ManagerHandle AsManagerHandle(SC_HANDLE handle) {
    return reinterpret_cast<ManagerHandle>(handle);
}

void CopyStatus(const SERVICE_STATUS& from, ServiceStatus* to) {
    to->serviceType = from.dwServiceType;
    to->currentState = from.dwCurrentState;
    to->controlsAccepted = from.dwControlsAccepted;
    to->exitCode = from.dwWin32ExitCode;
    to->serviceSpecificExitCode = from.dwServiceSpecificExitCode;
    to->checkPoint = from.dwCheckPoint;
    to->waitHint = from.dwWaitHint;
}

// A handle the system gave, or 0 with the calling thread's last error as the code.
ManagerHandle Checked(SC_HANDLE handle, uint32_t* error) {
    if (!handle) SetError(error, GetLastError());
    return AsManagerHandle(handle);
}

bool Checked(BOOL succeeded, uint32_t* error) {
    if (!succeeded) SetError(error, GetLastError());
    return succeeded != 0;
}

}  // namespace

ManagerHandle Win32ServiceRegistry::OpenManager(uint32_t* error) {
    return Checked(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), error);
}

// No load-order group, no tag, the LocalSystem account (no account name, no password).
ManagerHandle Win32ServiceRegistry::CreateManagedService(ManagerHandle manager, const char* name,
                                                         const char* displayName, const char* commandLine,
                                                         uint32_t* error) {
    return Checked(CreateServiceA(AsServiceHandle(manager), name, displayName, SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, commandLine,
                                  nullptr, nullptr, kNoDependencies, nullptr, nullptr),
                   error);
}

ManagerHandle Win32ServiceRegistry::OpenManagedService(ManagerHandle manager, const char* name, uint32_t* error) {
    return Checked(OpenServiceA(AsServiceHandle(manager), name, SERVICE_ALL_ACCESS), error);
}

bool Win32ServiceRegistry::SendStopControl(ManagerHandle service, ServiceStatus* status, uint32_t* error) {
    SERVICE_STATUS reported = {};
    if (!Checked(ControlService(AsServiceHandle(service), SERVICE_CONTROL_STOP, &reported), error)) return false;
    if (status) CopyStatus(reported, status);
    return true;
}

bool Win32ServiceRegistry::QueryManagedService(ManagerHandle service, ServiceStatus* status, uint32_t* error) {
    SERVICE_STATUS reported = {};
    if (!Checked(QueryServiceStatus(AsServiceHandle(service), &reported), error)) return false;
    CopyStatus(reported, status);
    return true;
}

bool Win32ServiceRegistry::DeleteManagedService(ManagerHandle service, uint32_t* error) {
    return Checked(DeleteService(AsServiceHandle(service)), error);
}

void Win32ServiceRegistry::CloseManagerHandle(ManagerHandle handle) {
    if (handle) CloseServiceHandle(AsServiceHandle(handle));
}

bool Win32ServiceRegistry::DescribeManagedService(ManagerHandle service, const char* description, uint32_t* error) {
    SERVICE_DESCRIPTIONA text = {const_cast<LPSTR>(description)};
    return Checked(ChangeServiceConfig2A(AsServiceHandle(service), SERVICE_CONFIG_DESCRIPTION, &text), error);
}

namespace {

// The application log's sources are subkeys of this key.
constexpr char kApplicationLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr int kEventSourceKeySize = 512;
// The event types the source reports: error, warning and information.
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

bool EventSourceKey(const char* source, char* key, uint32_t* error) {
    int length = std::snprintf(key, kEventSourceKeySize, "%s%s", kApplicationLogKey, source);
    if (length < 0 || length >= kEventSourceKeySize) {
        SetError(error, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// The registry routines return their error instead of setting the last error.
bool Succeeded(LSTATUS status, uint32_t* error) {
    if (status == ERROR_SUCCESS) return true;
    SetError(error, static_cast<uint32_t>(status));
    return false;
}

bool WriteSourceValues(HKEY key, const char* messageFile, uint32_t* error) {
    const DWORD fileSize = static_cast<DWORD>(std::strlen(messageFile) + 1);
    if (!Succeeded(RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                                  reinterpret_cast<const BYTE*>(messageFile), fileSize),
                   error)) {
        return false;
    }
    return Succeeded(RegSetValueExA(key, "TypesSupported", 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&kTypesSupported), sizeof kTypesSupported),
                     error);
}

}  // namespace

bool Win32ServiceRegistry::AddEventSource(const char* source, const char* messageFile, uint32_t* error) {
    char keyName[kEventSourceKeySize];
    if (!EventSourceKey(source, keyName, error)) return false;
    HKEY key = nullptr;
    if (!Succeeded(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, &key, nullptr),
                   error)) {
        return false;
    }
    bool written = WriteSourceValues(key, messageFile, error);
    RegCloseKey(key);
    return written;
}

bool Win32ServiceRegistry::DeleteEventSource(const char* source, uint32_t* error) {
    char keyName[kEventSourceKeySize];
    if (!EventSourceKey(source, keyName, error)) return false;
    return Succeeded(RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName), error);
}

namespace {

constexpr char kLocalSystemAccount[] = "LocalSystem";
constexpr char kNoPassword[] = "";

// A system that cannot report the flag (it fails with ERROR_INVALID_LEVEL) has none set.
bool DelayedAutoStartIsSet(SC_HANDLE service) {
    SERVICE_DELAYED_AUTO_START_INFO info = {};
    DWORD needed = 0;
    if (QueryServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, reinterpret_cast<LPBYTE>(&info),
                             sizeof info, &needed)) {
        return info.fDelayedAutostart != FALSE;
    }
    return GetLastError() != ERROR_INVALID_LEVEL;
}

}  // namespace

// The delayed start is an automatic one; its delay is a flag of its own.
bool Win32ServiceRegistry::ChangeManagedService(ManagerHandle service, const char* displayName,
                                                const char* commandLine, StartType start, uint32_t* error) {
    DWORD startType = start == StartType::kDemand ? SERVICE_DEMAND_START : SERVICE_AUTO_START;
    return Checked(ChangeServiceConfigA(AsServiceHandle(service), SERVICE_WIN32_OWN_PROCESS, startType,
                                        SERVICE_ERROR_NORMAL, commandLine, nullptr, nullptr, kNoDependencies,
                                        kLocalSystemAccount, kNoPassword, displayName),
                   error);
}

namespace {

constexpr DWORD kMillisecondsPerSecond = 1000;
// The count of faults that picks the action starts again after a day without one.
constexpr DWORD kFaultCountResetSeconds = 24 * 60 * 60;
// The first, second and later faults, as the services console shows them; the
// manager repeats the last action for every fault past the list.
constexpr DWORD kFaultActions = 3;

}  // namespace

// No reboot message and no command: those stay as they are.
bool Win32ServiceRegistry::SetRestartAfterFault(ManagerHandle service, uint32_t* error) {
    const SC_ACTION restart = {SC_ACTION_RESTART, kRestartAfterFaultSeconds * kMillisecondsPerSecond};
    SC_ACTION restarts[kFaultActions] = {restart, restart, restart};
    SERVICE_FAILURE_ACTIONSA actions = {kFaultCountResetSeconds, nullptr, nullptr, kFaultActions, restarts};
    return Checked(ChangeServiceConfig2A(AsServiceHandle(service), SERVICE_CONFIG_FAILURE_ACTIONS, &actions), error);
}

bool Win32ServiceRegistry::SetDelayedAutoStart(ManagerHandle service, bool delayed, uint32_t* error) {
    if (!delayed && !DelayedAutoStartIsSet(AsServiceHandle(service))) return true;
    SERVICE_DELAYED_AUTO_START_INFO info = {delayed ? TRUE : FALSE};
    return Checked(ChangeServiceConfig2A(AsServiceHandle(service), SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info),
                   error);
}

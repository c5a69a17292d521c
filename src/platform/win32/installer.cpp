// May include: <windows.h>. The installer side of the service manager.
#include <cstdio>
#include <cstring>
#include <windows.h>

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
    to->win32ExitCode = from.dwWin32ExitCode;
    to->serviceSpecificExitCode = from.dwServiceSpecificExitCode;
    to->checkPoint = from.dwCheckPoint;
    to->waitHint = from.dwWaitHint;
}

}  // namespace

ManagerHandle Win32Platform::OpenManager() {
    return AsManagerHandle(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
}

// No load-order group, no tag, the LocalSystem account (no account name, no password).
ManagerHandle Win32Platform::CreateManagedService(ManagerHandle manager, const char* name, const char* displayName,
                                                  const char* commandLine) {
    return AsManagerHandle(CreateServiceA(AsServiceHandle(manager), name, displayName, SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                          commandLine, nullptr, nullptr, kNoDependencies, nullptr, nullptr));
}

ManagerHandle Win32Platform::OpenManagedService(ManagerHandle manager, const char* name) {
    return AsManagerHandle(OpenServiceA(AsServiceHandle(manager), name, SERVICE_ALL_ACCESS));
}

bool Win32Platform::SendStopControl(ManagerHandle service, ServiceStatus* status) {
    SERVICE_STATUS reported = {};
    if (!ControlService(AsServiceHandle(service), SERVICE_CONTROL_STOP, &reported)) return false;
    if (status) CopyStatus(reported, status);
    return true;
}

bool Win32Platform::QueryManagedService(ManagerHandle service, ServiceStatus* status) {
    SERVICE_STATUS reported = {};
    if (!QueryServiceStatus(AsServiceHandle(service), &reported)) return false;
    CopyStatus(reported, status);
    return true;
}

bool Win32Platform::DeleteManagedService(ManagerHandle service) {
    return DeleteService(AsServiceHandle(service)) != 0;
}

void Win32Platform::CloseManagerHandle(ManagerHandle handle) {
    if (handle) CloseServiceHandle(AsServiceHandle(handle));
}

bool Win32Platform::DescribeManagedService(ManagerHandle service, const char* description) {
    SERVICE_DESCRIPTIONA text = {const_cast<LPSTR>(description)};
    return ChangeServiceConfig2A(AsServiceHandle(service), SERVICE_CONFIG_DESCRIPTION, &text) != 0;
}

namespace {

// The application log's sources are subkeys of this key.
constexpr char kApplicationLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr int kEventSourceKeySize = 512;
// The event types the source reports: error, warning and information.
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

bool EventSourceKey(const char* source, char* key) {
    int length = std::snprintf(key, kEventSourceKeySize, "%s%s", kApplicationLogKey, source);
    if (length < 0 || length >= kEventSourceKeySize) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// The registry routines return their error instead of setting the last error.
bool Succeeded(LSTATUS status) {
    if (status == ERROR_SUCCESS) return true;
    SetLastError(static_cast<DWORD>(status));
    return false;
}

bool WriteSourceValues(HKEY key, const char* messageFile) {
    const DWORD fileSize = static_cast<DWORD>(std::strlen(messageFile) + 1);
    if (!Succeeded(RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                                  reinterpret_cast<const BYTE*>(messageFile), fileSize))) {
        return false;
    }
    return Succeeded(RegSetValueExA(key, "TypesSupported", 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&kTypesSupported), sizeof kTypesSupported));
}

}  // namespace

bool Win32Platform::AddEventSource(const char* source, const char* messageFile) {
    char keyName[kEventSourceKeySize];
    if (!EventSourceKey(source, keyName)) return false;
    HKEY key = nullptr;
    if (!Succeeded(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                   nullptr, &key, nullptr))) {
        return false;
    }
    bool written = WriteSourceValues(key, messageFile);
    DWORD error = GetLastError();
    RegCloseKey(key);
    if (!written) SetLastError(error);
    return written;
}

bool Win32Platform::DeleteEventSource(const char* source) {
    char keyName[kEventSourceKeySize];
    if (!EventSourceKey(source, keyName)) return false;
    return Succeeded(RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyName));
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
bool Win32Platform::ChangeManagedService(ManagerHandle service, const char* displayName, const char* commandLine,
                                         StartType start) {
    DWORD startType = start == StartType::kDemand ? SERVICE_DEMAND_START : SERVICE_AUTO_START;
    return ChangeServiceConfigA(AsServiceHandle(service), SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL,
                                commandLine, nullptr, nullptr, kNoDependencies, kLocalSystemAccount, kNoPassword,
                                displayName) != 0;
}

bool Win32Platform::SetDelayedAutoStart(ManagerHandle service, bool delayed) {
    if (!delayed && !DelayedAutoStartIsSet(AsServiceHandle(service))) return true;
    SERVICE_DELAYED_AUTO_START_INFO info = {delayed ? TRUE : FALSE};
    return ChangeServiceConfig2A(AsServiceHandle(service), SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info) != 0;
}

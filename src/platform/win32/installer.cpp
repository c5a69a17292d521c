// May include: <windows.h>. The installer side of the service manager.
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

// May include: <windows.h>. The service side of the service manager.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

// The system calls back through WINAPI routines; these pass the calls on to the core's.
ServiceMainRoutine g_serviceMain = nullptr;
ServiceControlRoutine g_controlRoutine = nullptr;
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;

void WINAPI ServiceMainEntry(DWORD argc, LPSTR* argv) {
    g_serviceMain(static_cast<int>(argc), argv);
}

void WINAPI ControlEntry(DWORD control) {
    g_controlRoutine(control);
}

}  // namespace

// The service manager gives a process of its own no sign before the dispatcher connects.
bool Win32ServiceDispatcher::StartedByServiceManager() {
    return false;
}

bool Win32ServiceDispatcher::StartDispatcher(const char* serviceName, ServiceMainRoutine routine, uint32_t* error) {
    g_serviceMain = routine;
    SERVICE_TABLE_ENTRYA table[] = {
        {const_cast<LPSTR>(serviceName), ServiceMainEntry},
        {nullptr, nullptr},
    };
    if (StartServiceCtrlDispatcherA(table)) return true;
    SetError(error, GetLastError());
    return false;
}

bool Win32ServiceDispatcher::RegisterControlHandler(const char* serviceName, ServiceControlRoutine routine,
                                                    uint32_t* error) {
    g_controlRoutine = routine;
    g_statusHandle = RegisterServiceCtrlHandlerA(serviceName, ControlEntry);
    if (!g_statusHandle) SetError(error, GetLastError());
    return g_statusHandle != nullptr;
}

bool Win32ServiceDispatcher::SendServiceStatus(const ServiceStatus& status, uint32_t* error) {
    SERVICE_STATUS record;
    record.dwServiceType = status.serviceType;
    record.dwCurrentState = status.currentState;
    record.dwControlsAccepted = status.controlsAccepted;
    record.dwWin32ExitCode = status.exitCode;
    record.dwServiceSpecificExitCode = status.serviceSpecificExitCode;
    record.dwCheckPoint = status.checkPoint;
    record.dwWaitHint = status.waitHint;
    if (SetServiceStatus(g_statusHandle, &record)) return true;
    SetError(error, GetLastError());
    return false;
}

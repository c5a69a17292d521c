// May include: <windows.h>. The service side of the service manager and the event log.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace {

// The system calls back through WINAPI routines; these pass the calls on to the core's.
ServiceMainRoutine g_serviceMain = nullptr;
ServiceControlRoutine g_controlRoutine = nullptr;

void WINAPI ServiceMainEntry(DWORD argc, LPSTR* argv) {
    g_serviceMain(static_cast<int>(argc), argv);
}

void WINAPI ControlEntry(DWORD control) {
    g_controlRoutine(control);
}

}  // namespace

// The service manager gives a process of its own no sign before the dispatcher connects.
bool Win32Platform::StartedByServiceManager() {
    return false;
}

bool Win32Platform::StartDispatcher(const char* serviceName, ServiceMainRoutine routine) {
    g_serviceMain = routine;
    SERVICE_TABLE_ENTRYA table[] = {
        {const_cast<LPSTR>(serviceName), ServiceMainEntry},
        {nullptr, nullptr},
    };
    return StartServiceCtrlDispatcherA(table) != 0;
}

StatusHandle Win32Platform::RegisterControlHandler(const char* serviceName, ServiceControlRoutine routine) {
    g_controlRoutine = routine;
    return reinterpret_cast<StatusHandle>(RegisterServiceCtrlHandlerA(serviceName, ControlEntry));
}

bool Win32Platform::SendServiceStatus(StatusHandle handle, const ServiceStatus& status) {
    SERVICE_STATUS record;
    record.dwServiceType = status.serviceType;
    record.dwCurrentState = status.currentState;
    record.dwControlsAccepted = status.controlsAccepted;
    record.dwWin32ExitCode = status.win32ExitCode;
    record.dwServiceSpecificExitCode = status.serviceSpecificExitCode;
    record.dwCheckPoint = status.checkPoint;
    record.dwWaitHint = status.waitHint;
    return SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(handle), &record) != 0;
}

bool Win32Platform::WriteErrorEvent(const char* source, const char* first, const char* second) {
    HANDLE eventSource = RegisterEventSourceA(nullptr, source);
    if (!eventSource) return false;
    const char* strings[] = {first, second};
    ReportEventA(eventSource, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 2, 0, strings, nullptr);
    DeregisterEventSource(eventSource);
    return true;
}

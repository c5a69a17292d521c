// May include: <windows.h>. Running as a service: the dispatcher, the control handler
// and SetServiceStatus.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

// The dispatcher calls the service's entry without a context of its own: what it runs
// is kept here while RunService waits in the dispatcher.
const char* g_serviceName = nullptr;
ServiceCallbacks* g_callbacks = nullptr;

class StatusHandleReporter : public ServiceStatusReporter {
public:
    explicit StatusHandleReporter(SERVICE_STATUS_HANDLE handle) : handle_(handle) {}

    bool SendStatus(const ServiceStatus& status, uint32_t* error) override {
        SERVICE_STATUS record;
        record.dwServiceType = status.serviceType;
        record.dwCurrentState = status.currentState;
        record.dwControlsAccepted = status.controlsAccepted;
        record.dwWin32ExitCode = status.exitCode;
        record.dwServiceSpecificExitCode = status.serviceSpecificExitCode;
        record.dwCheckPoint = status.checkPoint;
        record.dwWaitHint = status.waitHint;
        if (SetServiceStatus(handle_, &record)) return true;
        SetError(error, GetLastError());
        return false;
    }

private:
    SERVICE_STATUS_HANDLE handle_;
};

DWORD WINAPI ControlEntry(DWORD control, DWORD, LPVOID, LPVOID context) {
    ServiceCallbacks* callbacks = static_cast<ServiceCallbacks*>(context);
    if (control == SERVICE_CONTROL_STOP) {
        callbacks->StopRequested();
    } else {
        callbacks->StatusRequested();
    }
    return NO_ERROR;
}

// Without its status handle the service can report nothing, so it does not start.
void WINAPI ServiceMainEntry(DWORD, LPSTR*) {
    SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExA(g_serviceName, ControlEntry, g_callbacks);
    if (!handle) return;
    StatusHandleReporter reporter(handle);
    g_callbacks->Start(reporter);
}

}  // namespace

// The service manager gives a process of its own no sign before the dispatcher connects.
bool Win32ServiceHost::StartedByServiceManager() {
    return false;
}

bool Win32ServiceHost::RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) {
    g_serviceName = serviceName;
    g_callbacks = &callbacks;
    SERVICE_TABLE_ENTRYA table[] = {
        {const_cast<LPSTR>(serviceName), ServiceMainEntry},
        {nullptr, nullptr},
    };
    if (StartServiceCtrlDispatcherA(table)) return true;
    SetError(error, GetLastError());
    return false;
}

// May include: <windows.h>. The service's state with the least rights: connect to
// the manager, query the service's status.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {
bool Fail(DWORD code, uint32_t* error) {
    SetError(error, code);
    return false;
}
}  // namespace

// *state is written only when the result is true.
bool Win32ServiceRegistry::QueryServiceState(const char* name, uint32_t* state, uint32_t* error) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return Fail(GetLastError(), error);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    if (!service) {
        // Read before the manager is closed, since CloseServiceHandle may overwrite the thread's
        // last error.
        DWORD code = GetLastError();
        CloseServiceHandle(manager);
        // A service that does not exist is an answer, not a failure: the result is true and error
        // stays untouched.
        if (code != ERROR_SERVICE_DOES_NOT_EXIST) return Fail(code, error);
        *state = kServiceNotInstalled;
        return true;
    }
    SERVICE_STATUS status;
    bool queried = QueryServiceStatus(service, &status) != 0;
    // Taken ahead of both closes, which could replace the query's own error code.
    DWORD code = queried ? ERROR_SUCCESS : GetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!queried) return Fail(code, error);
    *state = status.dwCurrentState;
    return true;
}

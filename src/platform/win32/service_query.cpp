// May include: <windows.h>. The service's state with the least rights: connect to
// the manager, query the service's status.
#include <windows.h>

#include "platform/platform.h"
#include "platform/service_query.h"

namespace {

class Win32ServiceQuery : public ServiceQuery {
public:
    bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) override {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!manager) return Fail(GetLastError(), error);
        SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
        if (!service) {
            DWORD code = GetLastError();
            CloseServiceHandle(manager);
            if (code != ERROR_SERVICE_DOES_NOT_EXIST) return Fail(code, error);
            *state = kServiceNotInstalled;
            return true;
        }
        SERVICE_STATUS status;
        bool queried = QueryServiceStatus(service, &status) != 0;
        DWORD code = queried ? ERROR_SUCCESS : GetLastError();
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        if (!queried) return Fail(code, error);
        *state = status.dwCurrentState;
        return true;
    }

private:
    static bool Fail(DWORD code, uint32_t* error) {
        *error = code;
        return false;
    }
};

}  // namespace

ServiceQuery& SystemServiceQuery() {
    static Win32ServiceQuery query;
    return query;
}

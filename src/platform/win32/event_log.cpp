// May include: <windows.h>. The application event log, as the service writes its error events.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

bool Win32EventLog::WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t* error) {
    HANDLE eventSource = RegisterEventSourceA(nullptr, source);
    if (!eventSource) {
        SetError(error, GetLastError());
        return false;
    }
    const char* strings[] = {first, second};
    ReportEventA(eventSource, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 2, 0, strings, nullptr);
    DeregisterEventSource(eventSource);
    return true;
}

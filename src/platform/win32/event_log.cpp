// May include: <windows.h>. The application event log: each event carries its
// identifier, which the message table inside the program explains in words.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

WORD TypeOf(EventLevel level) {
    switch (level) {
        case EventLevel::kInformation:
            return EVENTLOG_INFORMATION_TYPE;
        case EventLevel::kWarning:
            return EVENTLOG_WARNING_TYPE;
        case EventLevel::kError:
            // Leaves the switch for the return below, so a value outside the enumeration is logged
            // as an error too.
            break;
    }
    return EVENTLOG_ERROR_TYPE;
}

// Opens and closes the source for each event, so no handle is kept between calls. The strings fill
// the message's inserts in order (%1, then %2), and count must equal the length of the array.
bool Report(const char* source, WORD type, DWORD id, const char** strings, WORD count, uint32_t* error) {
    HANDLE eventSource = RegisterEventSourceA(nullptr, source);
    if (!eventSource) {
        // Read at once, before another system call can overwrite the thread's last error.
        SetError(error, GetLastError());
        return false;
    }
    ReportEventA(eventSource, type, 0, id, nullptr, count, 0, strings, nullptr);
    DeregisterEventSource(eventSource);
    return true;
}

}  // namespace

bool Win32EventLog::WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t,
                                    uint32_t* error) {
    // Logged under identifier 0, with first as insert %1 and second as %2.
    const char* strings[] = {first, second};
    return Report(source, EVENTLOG_ERROR_TYPE, 0, strings, 2, error);
}

bool Win32EventLog::WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text,
                               uint32_t* error) {
    const char* strings[] = {text};
    return Report(source, TypeOf(level), id, strings, 1, error);
}

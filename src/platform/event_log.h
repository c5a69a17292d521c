// The system's event log, as the service writes its error events to it.
#pragma once

#include <cstdint>

class EventLog {
public:
    virtual ~EventLog() = default;

    // One error entry with two strings; false, with the system's code in *error
    // (error may be null), when the event source could not be registered.
    virtual bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t* error) = 0;
};

// The one in use: a test's, else the system's.
EventLog& CurrentEventLog();
// Puts replacement in place (null: the system's again) and returns the one it replaces.
EventLog* SetEventLog(EventLog* replacement);
// The real one of this build.
EventLog& SystemEventLog();

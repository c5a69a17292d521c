// The system's event log, as the service writes its events to it.
#pragma once

#include <cstdint>

// The three levels an event can have; each system shows them its own way.
enum class EventLevel { kInformation, kWarning, kError };

class EventLog {
public:
    virtual ~EventLog() = default;

    // The service machinery's error entry: event 0 with two strings; code is the
    // system's code the entry is about (a log that has no message table, syslog,
    // adds its text). false, with the system's code in *error (error may be null),
    // when the event source could not be registered.
    virtual bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                                 uint32_t* error) = 0;
    // One entry of identifier id and level with one string, text. false as above.
    virtual bool WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text, uint32_t* error) = 0;
};

// The real one of this build.
EventLog& SystemEventLog();

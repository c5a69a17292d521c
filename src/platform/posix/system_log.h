// The system log as the service side writes its error events to it. The writer
// can be replaced, so that a test reads what would go to syslog.
#pragma once

// One entry: syslog's ident, facility and priority, and the two strings of the event.
struct SystemLogEntry {
    const char* ident;
    int facility;
    int priority;
    const char* first;
    const char* second;
};

using SystemLogWriter = void (*)(const SystemLogEntry& entry);

// Puts writer in the place of syslog; null puts syslog back.
void SetSystemLogWriter(SystemLogWriter writer);

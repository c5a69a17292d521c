// The system log as the service side writes its events to it. The writer can be
// replaced, so that a test reads what would go to syslog.
#pragma once

#include <cstdint>

// One entry: syslog's ident, facility and priority, the event's identifier, its
// strings (the machinery's error event has two; every other event one, second
// empty), and text, the entry's line as syslog gets it: "[id] " and the strings.
struct SystemLogEntry {
    const char* ident;
    int facility;
    int priority;
    const char* first;
    const char* second;
    uint32_t id;
    const char* text;
};

using SystemLogWriter = void (*)(const SystemLogEntry& entry);

// Puts writer in the place of syslog; null puts syslog back.
void SetSystemLogWriter(SystemLogWriter writer);

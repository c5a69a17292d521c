/*
 * Access to the event log and its replacement are delegated to one Replaceable slot type.
 */
#include "platform/event_log.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<EventLog, SystemEventLog>;
}

EventLog& CurrentEventLog() {
    return Slot::Current();
}

EventLog* SetEventLog(EventLog* replacement) {
    return Slot::Set(replacement);
}

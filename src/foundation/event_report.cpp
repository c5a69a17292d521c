#include "foundation/event_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/control_mask.h"
#include "foundation/event_texts.h"
#include "foundation/service_names.h"

EventLevel EventLevelOf(uint32_t id) {
    for (const EventKind& kind : kEventKinds) {
        if (kind.id == id) return kind.level;
    }
    // An id missing from the table is reported as an error.
    return EventLevel::kError;
}

void ReportEvent(EventLog& log, uint32_t id, const char* format, ...) {
    char text[kEventTextSize];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) text[0] = '\0';
    size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) text[--end] = '\0';
    // One event is one line in a system log: a line feed inside shows as '?' too.
    MaskControlCharacters(text, ControlMask::kLineFeedsToo);
    log.WriteEvent(kServiceName, id, EventLevelOf(id), text, nullptr);
}

// Writing one of the service's events to the system's event log, in the service
// and in console mode alike. Nothing is shown on the console.
#pragma once

#include <cstdint>

#include "foundation/format.h"
#include "platform/event_log.h"

// The level of the event kind id (Error for an identifier of no kind).
EventLevel EventLevelOf(uint32_t id);
// Formats the text (cut to fit, trailing line feeds dropped, control characters
// shown as '?') and writes it as one event of identifier id at its level.
void ReportEvent(EventLog& log, uint32_t id, const char* format, ...) MORVANE_PRINTF(3, 4);

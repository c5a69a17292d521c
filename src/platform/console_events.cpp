/*
 * Reading and replacing the console events both go through one Replaceable slot type.
 */
#include "platform/console_events.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ConsoleEvents, SystemConsoleEvents>;
}

ConsoleEvents& CurrentConsoleEvents() {
    return Slot::Current();
}

ConsoleEvents* SetConsoleEvents(ConsoleEvents* replacement) {
    return Slot::Set(replacement);
}

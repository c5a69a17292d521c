/*
 * Reads and swaps the starter through one shared Replaceable slot, which falls back to
 * SystemProcessStarter when empty.
 */
#include "platform/process_starter.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ProcessStarter, SystemProcessStarter>;
}

ProcessStarter& CurrentProcessStarter() {
    return Slot::Current();
}

ProcessStarter* SetProcessStarter(ProcessStarter* replacement) {
    return Slot::Set(replacement);
}

/*
 * Holds the clock in use, with SystemClock as the default behind SetClock's replacement.
 */
#include "platform/clock.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<Clock, SystemClock>;
}

Clock& CurrentClock() {
    return Slot::Current();
}

Clock* SetClock(Clock* replacement) {
    return Slot::Set(replacement);
}


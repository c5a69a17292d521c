#include "scheduler/stop_request.h"

#include <atomic>

#include "platform/clock.h"

namespace {

// Written by the control handlers' threads, read by the worker at the top of every pass
// and after every wait.
std::atomic<bool> g_stopRequested{false};

}  // namespace

// Also called from a plain signal handler: an atomic store and the platform's
// async-signal-safe wake-up only.
void RequestStop() {
    g_stopRequested.store(true);
    CurrentClock().InterruptSleeps();
}

bool StopRequested() {
    return g_stopRequested.load();
}

void ClearStop() {
    g_stopRequested.store(false);
    CurrentClock().ResumeSleeps();
}

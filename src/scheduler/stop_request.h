// The stop of one run of the scheduler: the worker's passes and waits, and the state
// file's re-reads at the start, end at it.
#pragma once

#include <atomic>

#include "platform/clock.h"

class StopRequest {
public:
    // A new run's stop: the clock's waits last their full time again.
    explicit StopRequest(Clock& clock) : clock_(clock) { clock_.ResumeSleeps(); }
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // Sets the flag and ends the clock's current and later waits at once. Also called
    // from a plain signal handler: an atomic store and the platform's
    // async-signal-safe wake-up only.
    void Request() {
        requested_.store(true);
        clock_.InterruptSleeps();
    }
    // Read by the worker at the top of every pass and after every wait.
    bool Requested() const { return requested_.load(); }

private:
    Clock& clock_;
    std::atomic<bool> requested_{false};
};

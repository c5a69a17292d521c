// What the worker tells, beside its messages, about its loads, starts and heartbeats: whoever
// runs it turns these into events. It lives with the events, below the worker that
// tells it; a run that writes no events leaves the one in place that does nothing.
#pragma once

#include "scheduler/event_rules.h"

class WorkerEvents {
public:
    virtual ~WorkerEvents() = default;
    // A load of the schedule begins; its messages follow, then how it ended.
    virtual void LoadBegins() = 0;
    virtual void LoadEnded(const LoadOutcome& outcome) = 0;
    // The task of the entry on line started.
    virtual void TaskStarted(int line) = 0;
    // A heartbeat is due.
    virtual void Heartbeat(const HeartbeatFacts& facts) = 0;
    // The process of the task of the entry on line ended with 0.
    virtual void TaskEndedWell(int line) = 0;
};

// Events that do nothing: a run that writes no events.
WorkerEvents& NoWorkerEvents();

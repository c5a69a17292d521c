// The scheduler's main routine.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker_events.h"
#include "scheduler/worker_status.h"

class MessageSink;

// What whoever runs the worker hands it: the platform, the stop it ends at, and
// where it tells how far its start got.
struct WorkerRun {
    const Platform& platform;
    const StopRequest& stop;
    WorkerStatus& status;
};

// Runs the schedule until the stop is requested or start-up fails: 0 after a stop,
// else the system's error code of the start-up step that failed. Its messages,
// the loads' included, go to the log and, in console mode, to the console; what an
// administrator must act on also goes to the event log (EventSink).
uint32_t RunWorker(const WorkerRun& run);
// The same, with every message sent to sink instead, and the loads, starts and
// heartbeats told to events.
uint32_t RunWorkerWith(const WorkerRun& run, MessageSink& sink, WorkerEvents& events);

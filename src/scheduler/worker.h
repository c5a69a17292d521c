// The scheduler's main routine and its stop flag.
#pragma once

#include <cstdint>

#include "scheduler/stop_request.h"

class MessageSink;

// Runs the schedule until the stop flag is set or start-up fails: 0 after a stop,
// else the system's error code of the start-up step that failed. Its messages,
// the loads' included, go to the log and, in console mode, to the console; what an
// administrator must act on also goes to the event log (EventSink).
uint32_t RunWorker(int argc, char** argv);
// The same, with every message sent to sink instead, and the loads and starts told
// to the worker's events in place (none unless a caller puts some in place).
uint32_t RunWorkerWith(MessageSink& sink);

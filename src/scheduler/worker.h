// The scheduler's main routine and its stop flag.
#pragma once

#include <cstdint>

// Runs the schedule until the stop flag is set or start-up fails: 0 after a stop,
// else the system's error code of the start-up step that failed.
uint32_t RunWorker(int argc, char** argv);
// Sets the stop flag and ends the worker's current and later waits at once.
void RequestStop();
bool StopRequested();
// Clears the stop flag, and waits last their full time again (a new run in the same process).
void ClearStop();

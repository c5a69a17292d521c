// The scheduler's main routine and its stop flag.
#pragma once

// Runs the schedule until the stop flag is set or start-up fails.
void RunWorker(int argc, char** argv);
// Sets the stop flag and ends the worker's current and later waits at once.
void RequestStop();
bool StopRequested();
// Clears the stop flag, and waits last their full time again (a new run in the same process).
void ClearStop();

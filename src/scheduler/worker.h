// The scheduler's main routine and its stop flag.
#pragma once

// Runs the schedule until the stop flag is set or start-up fails.
void RunWorker(int argc, char** argv);
void RequestStop();
bool StopRequested();
// Clears the stop flag (a new run in the same process).
void ClearStop();

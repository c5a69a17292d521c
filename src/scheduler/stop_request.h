// The scheduler's stop flag: the worker's passes and waits, and the state file's
// re-reads at the start, end at it.
#pragma once

// Sets the stop flag and ends the worker's current and later waits at once.
void RequestStop();
bool StopRequested();
// Clears the stop flag, and waits last their full time again (a new run in the same process).
void ClearStop();

// What the status word reads, shared by its lines and its JSON: the service state's
// name, whether the schedule changed after the state was written, the exit status.
#pragma once

class FileSystem;
struct Platform;

#include <cstdint>

class StateRecord;

// The name the lines show for a state of the service manager's protocol.
const char* ServiceStateName(uint32_t state);
// The schedule's stamps now differ from those of the load the record describes.
bool ScheduleChangedSince(const Platform& platform, const StateRecord& record);
// The process that wrote the state file at statePath still runs: it holds the lock
// beside the file while it runs. A lock that cannot be had here tells nothing (true).
bool StateWriterRuns(FileSystem& files, const char* statePath);
// known: the service manager could tell; stateRead: the state file was read.
int StatusExitOf(bool known, uint32_t state, bool stateRead);

// The followed children and processes of the Linux build, shared by the starter
// (process.cpp), the table of ends (process_ends.cpp) and the system's wait.
#pragma once

#include <cstdint>
#include <sys/types.h>

#include "platform/process_starter.h"

// How many processes are followed at once. A start beyond it runs unfollowed (its
// started id stays 0) and a Follow beyond it follows nothing: no end is ever lost.
constexpr int kFollowedLimit = 4096;

// The child signal's handler in place: 0, or the error that kept it out.
int ChildSignalError();

// A followed start: BeginFollowedStart before the spawn (-1: the table is full, the
// start runs unfollowed), then CommitFollowedStart with what the spawn gave, or
// AbandonFollowedStart when it failed. Between the two, no unknown child is reaped,
// so that the new one's end cannot go by unrecorded.
int BeginFollowedStart();
void CommitFollowedStart(int slot, const StartedProcess& process, int64_t startedSteady);
void AbandonFollowedStart(int slot);

// A process that an earlier run started, followed from now on; false when the table is full.
bool FollowRunningProcess(const StartedProcess& process);
// Whether process is followed already (a child of this run, or one followed before).
bool AlreadyFollowed(const StartedProcess& process);

int TakeProcessEnds(ProcessEnd* ends, int capacity);
int FollowedProcessCount();

// For the system's wait: the descriptor that the handler makes readable at each end
// (-1: none), whether an end waits to be taken, whether processes of an earlier run
// are followed, and a look at those (an end of one then waits to be taken).
int ProcessEndWakeDescriptor();
bool ProcessEndsWaiting();
bool FollowsEarlierProcesses();
void LookAtEarlierProcesses();

// The table's own side for the starts and the child signal (child_signal.cpp).
int ClaimSlot();  // -1: the table is full
void StartFollowingChild(int slot, const StartedProcess& process, int64_t startedSteady);
void ReleaseSlot(int slot);
// These run in the handler too: atomics, and calls that are async-signal-safe, only.
int FindFollowedChild(pid_t pid);  // the slot of a child followed and running, else -1
void RecordChildEnd(int slot, bool bySignal, int32_t code, int64_t endedAt);
// CLOCK_BOOTTIME in milliseconds (Clock::SteadyMilliseconds of the system's clock).
int64_t BootMilliseconds();
// Reaps every ended child (those of starts in progress aside) and records the ends
// of followed ones; the handler's work, done outside it too.
void ReapEndedChildren();

// What /proc/PID/stat tells of a process: its state letter and its start time in
// clock ticks since boot (field 22). False when there is no such process.
struct ProcessStat {
    char state = '\0';
    int64_t startTicks = 0;
};
bool ReadProcessStat(pid_t pid, ProcessStat* stat);
// The steady milliseconds (CLOCK_BOOTTIME) of a start time in clock ticks since boot.
int64_t StartTicksToSteadyMilliseconds(int64_t ticks);

// The followed processes of the Windows build, shared by the starter (process.cpp),
// the table of ends (process_ends.cpp) and the system's wait.
#pragma once

#include <cstdint>

#include "platform/process_starter.h"

// How many processes are followed at once. A start beyond it runs unfollowed (its
// started id stays 0) and a Follow beyond it follows nothing: no end is ever lost.
constexpr int kFollowedLimit = 4096;

// Follows the process of handle (a HANDLE with the rights to wait and to query),
// which the table then owns; false, the handle closed, when it cannot.
bool FollowProcessHandle(void* handle, const StartedProcess& process);
// Whether process is followed already.
bool AlreadyFollowed(const StartedProcess& process);
// The system's creation time of the process of handle, a FILETIME as int64; 0 when unknown.
int64_t CreationTimeOf(void* handle);

int TakeProcessEnds(ProcessEnd* ends, int capacity);
int FollowedProcessCount();

// For the system's wait: the event that is set while an end waits to be taken (a
// HANDLE; null: none), and whether one does.
void* ProcessEndEvent();
bool ProcessEndsWaiting();

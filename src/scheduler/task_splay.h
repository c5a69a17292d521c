// A task's offset within the schedule's splay: a stable share of the splay for each
// computer and task, so that a fleet that starts at once does not start each task
// at once. It is the first 4 bytes of the SHA-256 of
//   NAME LF KIND LF INTERVAL LF DELAY LF COMMAND
// (no line feed after the command; KIND P, B or I; INTERVAL and DELAY in decimal
// seconds, INTERVAL 0 for B and I; COMMAND the resolved command line), read as a
// big-endian number, modulo the splay in seconds.
#pragma once

class FileSystem;

#include <cstdint>

#include "scheduler/task_place.h"

struct LoadSettings;

// The offset, in [0, splay) seconds, of task on the computer of that shaped name;
// 0 when splay is 0.
int32_t SplayOffset(const char* computerName, const TaskKey& task, int32_t splay);

// The shaped name (cut at the first dot, upper case, at most 15 characters) of the
// computer a load reads as: the one settings name, else the system's ("" when it
// cannot be had). false when the load reads as no named computer (a check as any
// other host), whose offsets cannot be known.
bool SplayComputerName(FileSystem& files, const LoadSettings* settings, char* name, int size);

// One "task", "unit", "splay", "heartbeat" or "overlap" value of the configuration, read and checked. A refused
// value gives exactly one message, sent to the sink the caller names.
#pragma once

#include <cstdint>

#include "scheduler/scheduler_messages.h"
#include "scheduler/task_outcome.h"

class KeptBasePath;

class MessageSink;

// Where the messages about one entry go: to sink, naming the entry's line of the file (0: none).
struct EntryMessages {
    MessageSink& sink;
    int line;
};

struct TaskEntry {
    int32_t interval;  // seconds; 0 for a task that runs once
    int32_t delay;     // seconds after the load before the first start
    int32_t flags;
    bool bootOnly;        // a B task: once after the service starts
    const char* command;  // the command line: inside the value, or in resolved
    char resolved[kResolvedCommandSize];
};

// "interval,delay,command" under unit (seconds); false when the entry is refused.
// A command without a path is resolved beside the executable (basePath, asked only then).
// entry->command may point into value, which must outlive the entry.
bool ReadTaskEntry(const char* value, int32_t unit, bool reload, KeptBasePath& basePath, EntryMessages messages,
                   TaskEntry* entry);

// The unit a "unit" value sets: its number of seconds, or the default unit when out of range.
int32_t ReadUnit(const char* value, EntryMessages messages);

// The splay a "splay" value sets, counted in unit (seconds): its number of seconds,
// or 0 (none) when out of range.
int32_t ReadSplay(const char* value, int32_t unit, EntryMessages messages);

// The hours a "heartbeat" value sets, or 0 (none) when out of range.
int32_t ReadHeartbeat(const char* value, EntryMessages messages);
// The policy an "overlap" value sets: kOverlapSkip or kOverlapAllow exactly, else
// (refused) the default, allow.
OverlapPolicy ReadOverlap(const char* value, EntryMessages messages);

// The state file's contents: where the schedule that a running program holds stands,
// in wall-clock seconds, as the program wrote it.
#pragma once

#include <cstdint>

#include "foundation/sha256.h"
#include "foundation/text.h"
#include "foundation/text_list.h"
#include "scheduler/task_outcome.h"
#include "scheduler/task_place.h"

struct StateTask {
    char kind;
    int32_t interval;  // seconds; 0 for B and I tasks
    int32_t delay;     // seconds, as the file gives it
    bool pending;      // a B or I task that has not started yet
    bool started;      // lastStart holds a time
    int64_t lastStart;
    int64_t nextStart;
    int32_t offset;  // seconds within the schedule's splay; 0 without one
    int64_t dropped;  // starts dropped after gaps; 0 when the file gives none
    // Its last end, running process (runningSince in wall-clock seconds) and counts;
    // none in a file of version 1.
    TaskOutcome outcome;
};

// Who wrote the file and what it loaded.
struct StateHeader {
    uint64_t creation = 0;  // the schedule's stamps when it was loaded
    uint64_t lastWrite = 0;
    uint64_t size = 0;
    int32_t unit = 0;
    int32_t splay = 0;  // seconds; 0 for none
    int64_t loadTime = 0;
    uint32_t writerId = 0;
    bool serviceMode = false;
    // The digests of the schedule's file and variant (task_digest.h); "" when the file gives none.
    char fileDigest[kSha256HexSize] = "";
    char variantDigest[kSha256HexSize] = "";
};

class StateRecord {
public:
    StateRecord() = default;
    ~StateRecord();
    StateRecord(const StateRecord&) = delete;
    StateRecord& operator=(const StateRecord&) = delete;

    void Clear();
    // false when memory ran out or the record holds as many tasks as a table may.
    bool AddTask(const StateTask& task, const char* command);
    int Count() const { return commands_.Count(); }
    const StateTask& Task(int i) const { return tasks_[i]; }
    void SetOffset(int i, int32_t offset) { tasks_[i].offset = offset; }
    StateTask& Task(int i) { return tasks_[i]; }
    const char* Command(int i) const { return commands_.CStr(i); }

    Text schedulePath;
    StateHeader header;

private:
    StateTask* tasks_ = nullptr;  // room for kMaxTasks, made at the first task
    TextList commands_;
};

// What a task's starts came to: the end of its last start, the process of that
// start while it runs, and the counts since the schedule's load.
#pragma once

#include <cstdint>

#include "platform/process_starter.h"

struct TaskOutcome {
    // The last end recorded, if any: its exit code, or (Linux) the signal that
    // ended it; a process followed from an earlier run ends with neither known.
    bool ended = false;
    bool statusKnown = false;
    bool bySignal = false;
    int32_t code = 0;
    int64_t durationMilliseconds = -1;  // negative: not known
    // The process of the last start while it runs (id 0: none), and when it
    // started, on the scheduler's clock (seconds).
    StartedProcess running;
    int64_t runningSince = 0;
    // The running process is one of an earlier run of the program, followed again:
    // no wait tells its end, which only a look for it finds.
    bool ofEarlierRun = false;
    // The first skip since the task last started was told.
    bool skipTold = false;
    // Since the schedule's load.
    int64_t starts = 0;
    int64_t failedEnds = 0;  // ends with a code other than 0 (or a signal)
    int64_t skips = 0;
    int64_t failedStarts = 0;

    bool Running() const { return running.id != 0; }
    // The end recorded said the task failed.
    bool EndedBadly() const { return ended && statusKnown && (bySignal || code != 0); }
    // What a reload keeps: the last end and the running process; the counts start again.
    TaskOutcome Kept() const {
        TaskOutcome kept;
        kept.ended = ended;
        kept.statusKnown = statusKnown;
        kept.bySignal = bySignal;
        kept.code = code;
        kept.durationMilliseconds = durationMilliseconds;
        kept.running = running;
        kept.runningSince = runningSince;
        kept.ofEarlierRun = ofEarlierRun;
        kept.skipTold = skipTold;
        return kept;
    }
};

// What a schedule does with a periodic task whose previous start still runs at its
// due time: start it all the same (the default), or skip that start.
enum class OverlapPolicy : uint8_t { kAllow, kSkip };

// Reading the state file at a start while another process may hold it for a moment
// (a virus scanner, a backup tool): such a refusal is read again before it counts.
#pragma once

#include "scheduler/scheduler_run.h"
#include "scheduler/state_reader.h"

// ReadStateFile, tried again every kStateReadRetryMilliseconds until giveUpAt
// (milliseconds on the scheduler's clock) while the file is refused because another
// process holds it open without sharing it; a stop ends the tries. The last result.
StateReadResult ReadStateFileOnceFree(const SchedulerRun& run, const char* path, StateRecord* record, int64_t giveUpAt);

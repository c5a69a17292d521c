// The metrics file's text, written from the schedule in use in the Prometheus text
// exposition format: the load's time, the schedule's file and digests, the task
// count, and each task's facts, labelled with its id (task_digest.h) and its line.
#pragma once

#include <cstdint>

#include "foundation/text.h"

class TaskTable;

// Appends the whole file for table to out, the task times moved from the table's
// clock to the wall clock by adding wallOffset. false when memory ran out.
bool FormatMetrics(const TaskTable& table, const char* schedulePath, int64_t wallOffset, Text* out);

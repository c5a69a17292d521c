// The state file's text, written from the schedule in use.
#pragma once

#include <cstdint>

#include "foundation/text.h"
#include "scheduler/state_record.h"

class TaskTable;

// Appends the whole file for table to out: header as given, the task times moved
// from the table's clock to the wall clock by adding wallOffset. false when memory ran out.
bool FormatState(const TaskTable& table, const char* schedulePath, const StateHeader& header, int64_t wallOffset,
                 Text* out);

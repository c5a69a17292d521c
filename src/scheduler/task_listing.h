// The console listing of a loaded schedule.
#pragma once

#include <cstdint>

class TaskTable;

// Writes the unit and every task to the console stream; each line end is
// written by itself and flushed.
void PrintTaskListing(const TaskTable& table, int64_t loadTime);

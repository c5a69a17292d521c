// The console listing of a loaded schedule.
#pragma once

#include <cstdint>
#include <cstdio>

class TaskTable;

// Writes the unit and every task to stream; each line end is written by itself and flushed.
void PrintTaskListing(FILE* stream, const TaskTable& table, int64_t loadTime);

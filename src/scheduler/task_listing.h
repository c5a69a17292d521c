// The console listing of a loaded schedule.
#pragma once

#include <cstdint>
#include <cstdio>

class TaskTable;

// Writes the unit and every task to stream; each line end is written by itself and flushed.
void PrintTaskListing(FILE* stream, const TaskTable& table, int64_t loadTime);

// The pieces of the listing, for a listing of tasks that are not in a table:
// the unit's and the heading's lines; one task's two lines (numbered from 1; a
// run-once task shows no interval); the closing empty line.
void PrintListingHead(FILE* stream, int32_t unit);
void PrintListedTask(FILE* stream, int number, bool runOnce, int intervalUnits, int startAfterUnits,
                     const char* command);
void PrintListingEnd(FILE* stream);

// The console listing of a loaded schedule.
#pragma once

#include <cstdint>
#include <cstdio>

class TaskTable;

// Writes the unit and every task to stream; each line end is written by itself and flushed.
void PrintTaskListing(FILE* stream, const TaskTable& table, int64_t loadTime);

// A task's offset as the listing shows it, after its start after: nothing when the
// schedule has no splay; the range when the offset is not known (a load that names
// no computer).
struct ListedOffset {
    int32_t splay = 0;  // seconds; 0: none
    int32_t offset = 0;  // seconds
    bool known = true;
};

// The pieces of the listing, for a listing of tasks that are not in a table:
// the unit's and the heading's lines; one task's two lines (numbered from 1; a
// run-once task shows no interval); the closing empty line.
void PrintListingHead(FILE* stream, int32_t unit);
void PrintListedTask(FILE* stream, int number, bool runOnce, int intervalUnits, int startAfterUnits,
                     const ListedOffset& offset, const char* command);
void PrintListingEnd(FILE* stream);

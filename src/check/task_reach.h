// Which task lines of a file no computer reads: read as every host that
// --all-hosts knows (each name a condition tests, except the file's own
// #defines, and any other computer), a "task" line that each of them skips can
// never run anywhere.
#pragma once

#include "foundation/text_list.h"
#include "platform/platform.h"

class FilePlan;

// Studies file into plan (see FilePlan) with the first of those loads, then
// reads as each host only what decides which lines it reads. The numbers of
// those lines, ascending, as the values of lines (texts empty).
// writersDirectory is the loads' (see LoadSettings). false when memory ran out
// (lines is then incomplete).
bool FindUnreachableTasks(const Platform& platform, const char* file, const char* writersDirectory, FilePlan* plan, TextList* lines);

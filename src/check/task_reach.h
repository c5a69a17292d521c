// Which task lines of a file no computer reads: read as every host that
// --all-hosts knows (each name a condition tests, except the file's own
// #defines, and any other computer), a "task" line that each of them skips can
// never run anywhere.
#pragma once

#include "foundation/text_list.h"

// The numbers of those lines, ascending, as the values of lines (texts empty).
// writersDirectory is the loads' (see LoadSettings). false when memory ran out
// (lines is then incomplete).
bool FindUnreachableTasks(const char* file, const char* writersDirectory, TextList* lines);

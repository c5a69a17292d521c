#include "scheduler/task_listing.h"

#include <cstdio>

#include "scheduler/task_table.h"

namespace {

void EndLine(FILE* stream) {
    std::fputs("\n", stream);
    std::fflush(stream);
}

// "#n interval[..unit] start after[..unit]" and, on the second line, "ocommand [..]":
// the first line's literal ends in "\no".
void PrintTask(FILE* stream, const TaskTable& table, int i, int64_t loadTime) {
    int32_t unit = table.Unit();
    std::fprintf(stream, "#%d ", i + 1);
    if (table.Flags(i) & TaskTable::kRunOnce) {
        std::fputs("exec once only. ", stream);
    } else {
        std::fprintf(stream, "interval[%dunit] ", table.Commands().Value(i) / unit);
    }
    // A B task kept from the previous load may be due already: it starts after 0 units.
    int64_t waiting = table.NextRun(i) > loadTime ? table.NextRun(i) - loadTime : 0;
    int startAfter = static_cast<int>(waiting / unit);
    std::fprintf(stream, "start after[%dunit]\no", startAfter);
    std::fprintf(stream, "command [%s]", table.Commands().CStr(i));
    EndLine(stream);
}

}  // namespace

void PrintTaskListing(FILE* stream, const TaskTable& table, int64_t loadTime) {
    std::fprintf(stream, "Unit is [%dsec.]", table.Unit());
    EndLine(stream);
    std::fputs("Task list", stream);
    EndLine(stream);
    for (int i = 0; i < table.Count(); ++i) PrintTask(stream, table, i, loadTime);
    EndLine(stream);
}

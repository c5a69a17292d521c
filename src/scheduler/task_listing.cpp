#include "scheduler/task_listing.h"

#include <cstdio>

#include "foundation/console.h"
#include "scheduler/task_table.h"

namespace {

void EndLine(FILE* stream) {
    std::fputs("\n", stream);
    std::fflush(stream);
}

void PrintTask(FILE* stream, const TaskTable& table, int i, int64_t loadTime) {
    int32_t unit = table.Unit();
    // A B task kept from the previous load may be due already: it starts after 0 units.
    int64_t waiting = table.NextRun(i) > loadTime ? table.NextRun(i) - loadTime : 0;
    PrintListedTask(stream, i + 1, (table.Flags(i) & TaskTable::kRunOnce) != 0, table.Commands().Value(i) / unit,
                    static_cast<int>(waiting / unit), table.Commands().CStr(i));
}

}  // namespace

void PrintListingHead(FILE* stream, int32_t unit) {
    std::fprintf(stream, "Unit is [%dsec.]", unit);
    EndLine(stream);
    std::fputs("Task list", stream);
    EndLine(stream);
}

// "#n interval[..unit] start after[..unit]" and, on the second line, "ocommand [..]":
// the first line's literal ends in "\no".
void PrintListedTask(FILE* stream, int number, bool runOnce, int intervalUnits, int startAfterUnits,
                     const char* command) {
    std::fprintf(stream, "#%d ", number);
    if (runOnce) {
        std::fputs("exec once only. ", stream);
    } else {
        std::fprintf(stream, "interval[%dunit] ", intervalUnits);
    }
    std::fprintf(stream, "start after[%dunit]\no", startAfterUnits);
    // The command comes from a file: its control characters show as the log shows them.
    PrintMaskedToStream(stream, "command [%s]", command);
    EndLine(stream);
}

void PrintListingEnd(FILE* stream) {
    EndLine(stream);
}

void PrintTaskListing(FILE* stream, const TaskTable& table, int64_t loadTime) {
    PrintListingHead(stream, table.Unit());
    for (int i = 0; i < table.Count(); ++i) PrintTask(stream, table, i, loadTime);
    PrintListingEnd(stream);
}

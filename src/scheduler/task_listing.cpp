#include "scheduler/task_listing.h"

#include <cstdio>

#include "foundation/console.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/task_table.h"

namespace {

void EndLine(FILE* stream) {
    std::fputs("\n", stream);
    std::fflush(stream);
}

// start after counts the wait without the offset, which is shown beside it.
void PrintTask(FILE* stream, const TaskTable& table, int i, int64_t loadTime) {
    int32_t unit = table.Unit();
    // A B task kept from the previous load may be due already: it starts after 0 units.
    int64_t waiting = table.NextRun(i) - table.Offset(i) - loadTime;
    if (waiting < 0) waiting = 0;
    const ListedOffset offset{table.Splay(), table.Offset(i), table.OffsetsKnown()};
    PrintListedTask(stream, i + 1, (table.Flags(i) & TaskTable::kRunOnce) != 0, table.Commands().Value(i) / unit,
                    static_cast<int>(waiting / unit), offset, table.Commands().CStr(i));
}

void PrintOffset(FILE* stream, const ListedOffset& offset) {
    if (offset.splay <= 0) return;
    if (offset.known) {
        std::fprintf(stream, kListedOffsetFormat, static_cast<int>(offset.offset));
    } else {
        std::fprintf(stream, kListedOffsetRangeFormat, static_cast<int>(offset.splay - 1));
    }
}

}  // namespace

void PrintListingHead(FILE* stream, int32_t unit) {
    std::fprintf(stream, "Unit is [%dsec.]", unit);
    EndLine(stream);
    std::fputs("Task list", stream);
    EndLine(stream);
}

// "#n interval[..unit] start after[..unit]" (with the offset after it when the
// schedule has a splay) and, on the second line, "ocommand [..]": the first line ends in "\no".
void PrintListedTask(FILE* stream, int number, bool runOnce, int intervalUnits, int startAfterUnits,
                     const ListedOffset& offset, const char* command) {
    std::fprintf(stream, "#%d ", number);
    if (runOnce) {
        std::fputs("exec once only. ", stream);
    } else {
        std::fprintf(stream, "interval[%dunit] ", intervalUnits);
    }
    std::fprintf(stream, "start after[%dunit]", startAfterUnits);
    PrintOffset(stream, offset);
    std::fputs("\no", stream);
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

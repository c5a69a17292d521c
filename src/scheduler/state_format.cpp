#include "scheduler/state_format.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/format.h"
#include "scheduler/state_texts.h"
#include "scheduler/task_table.h"

namespace {

constexpr int kNumberSize = 24;
constexpr int kUsualTaskLineSize = 224;
constexpr int kUsualHeaderSize = 512;

bool AppendFormatted(Text* out, const char* format, ...) MORVANE_PRINTF(2, 3);

bool AppendFormatted(Text* out, const char* format, ...) {
    char line[kStateLineSize + kStateFieldsSize];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // A line the reader would refuse is not written either.
    if (length < 0 || length >= kStateLineSize) return false;
    return out->Append(line, length);
}

// Only run-once tasks are divided into boot and load tasks; IsBootTask is not asked about a
// periodic one.
char KindOf(const TaskTable& table, int i) {
    if (!(table.Flags(i) & TaskTable::kRunOnce)) return kStateKindPeriodic;
    return table.IsBootTask(i) ? kStateKindBoot : kStateKindLoad;
}

// Periodic tasks have no pending state; a run-once task is pending until kHasRun is set.
const char* PendingOf(const TaskTable& table, int i) {
    int32_t flags = table.Flags(i);
    if (!(flags & TaskTable::kRunOnce)) return kStateNoPending;
    return flags & TaskTable::kHasRun ? kStateDone : kStatePending;
}

bool AppendDropped(const TaskTable& table, int i, Text* out) {
    if (table.Dropped(i) == 0) return true;
    return AppendFormatted(out, kStateDroppedFormat, static_cast<long long>(table.Dropped(i)));
}

const char* EndedWord(const TaskOutcome& outcome) {
    if (!outcome.statusKnown) return kStateEndedUnknown;
    return outcome.bySignal ? kStateEndedSignal : kStateEndedExit;
}

bool AppendOutcome(const TaskOutcome& outcome, int64_t wallOffset, Text* out) {
    if (outcome.ended && !AppendFormatted(out, kStateEndedFormat, EndedWord(outcome), static_cast<long>(outcome.code),
                                          static_cast<long long>(outcome.durationMilliseconds))) {
        return false;
    }
    if (outcome.Running() &&
        !AppendFormatted(out, kStateRunningFormat, static_cast<unsigned long>(outcome.running.id),
                         static_cast<long long>(outcome.running.startedAt),
                         static_cast<long long>(outcome.runningSince + wallOffset))) {
        return false;
    }
    if (outcome.starts == 0 && outcome.failedEnds == 0 && outcome.skips == 0 && outcome.failedStarts == 0) return true;
    return AppendFormatted(out, kStateCountsFormat, static_cast<long long>(outcome.starts),
                           static_cast<long long>(outcome.failedEnds), static_cast<long long>(outcome.skips),
                           static_cast<long long>(outcome.failedStarts));
}

bool AppendTask(const TaskTable& table, int i, int64_t wallOffset, Text* out) {
    char last[kNumberSize];
    int64_t lastStart = table.LastStart(i);
    if (lastStart == TaskTable::kNeverStarted) {
        std::snprintf(last, sizeof last, "%s", kStateNever);
    } else {
        std::snprintf(last, sizeof last, "%lld", static_cast<long long>(lastStart + wallOffset));
    }
    return AppendFormatted(out, kStateTaskFormat, KindOf(table, i), table.Commands().Value(i), table.Delay(i),
                           PendingOf(table, i), last, static_cast<long long>(table.NextRun(i) + wallOffset),
                           table.Commands().CStr(i)) &&
           (table.Splay() == 0 || AppendFormatted(out, kStateOffsetFormat, table.Offset(i))) &&
           AppendDropped(table, i, out) && AppendOutcome(table.Outcome(i), wallOffset, out);
}

bool AppendDigests(const StateHeader& header, Text* out) {
    if (header.fileDigest[0] == '\0' || header.variantDigest[0] == '\0') return true;
    return AppendFormatted(out, kStateDigestsFormat, header.fileDigest, header.variantDigest);
}

bool AppendHeader(const char* schedulePath, const StateHeader& header, int count, Text* out) {
    const char* mode = header.serviceMode ? kStateModeService : kStateModeConsole;
    return AppendFormatted(out, kStateVersionFormat, kStateVersion) &&
           AppendFormatted(out, kStateScheduleFormat, schedulePath) &&
           AppendFormatted(out, kStateStampsFormat, static_cast<unsigned long long>(header.creation),
                           static_cast<unsigned long long>(header.lastWrite),
                           static_cast<unsigned long long>(header.size)) &&
           AppendFormatted(out, kStateUnitFormat, header.unit) &&
           (header.splay == 0 || AppendFormatted(out, kStateSplayFormat, header.splay)) &&
           AppendFormatted(out, kStateLoadedFormat, static_cast<long long>(header.loadTime)) &&
           AppendFormatted(out, kStateWriterFormat, static_cast<unsigned long>(header.writerId), mode) &&
           AppendDigests(header, out) && AppendFormatted(out, kStateTasksFormat, count);
}

}  // namespace

bool FormatState(const TaskTable& table, const char* schedulePath, const StateHeader& header, int64_t wallOffset,
                 Text* out) {
    // One growth for the usual size of a task's line, rather than one every kGrowStep bytes.
    out->Grow(table.Count() * kUsualTaskLineSize + kUsualHeaderSize);
    if (!AppendHeader(schedulePath, header, table.Count(), out)) return false;
    for (int i = 0; i < table.Count(); ++i) {
        if (!AppendTask(table, i, wallOffset, out)) return false;
    }
    return out->AppendCStr(kStateEndLine);
}

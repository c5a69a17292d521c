/*
 * Writes the schedule in use as metrics text, first the values of the schedule as a whole, then
 * those of its tasks. Each row of kTaskMetrics joins a family's name, type and help to a function
 * that reads one task's value from the table. The outer loop runs over families and the inner one
 * over tasks, because the exposition format wants a family's samples together under its header.
 * The first append that fails ends the work with false, and out then holds an incomplete text.
 */
#include "scheduler/metrics_format.h"

#include <cstdio>

#include "foundation/prom_text.h"
#include "scheduler/metrics_texts.h"
#include "scheduler/task_digest.h"
#include "scheduler/task_table.h"

namespace {

// Enough for a 32-bit line number, at most 11 characters with its sign, and the terminating zero.
constexpr int kNumberSize = 24;

// How a task metric's value is written: as it is, or as thousandths.
enum class MetricScale : uint8_t { kUnits, kThousandths };

// One family of a value per task: false from value when the task has none now.
struct TaskMetric {
    const char* name;
    const char* type;
    const char* help;
    // On false the task gets no sample at all, which a reader can tell from a sample of 0.
    // wallOffset matters only to the functions that give a point in time.
    bool (*value)(const TaskTable& table, int i, int64_t wallOffset, int64_t* value);
    MetricScale scale;
};

// Without this test the marker for never started would be shifted by the offset and look like a
// real time. A start at 120 with an offset of 1700000000 gives 1700000120.
bool LastStartOf(const TaskTable& table, int i, int64_t wallOffset, int64_t* value) {
    if (table.LastStart(i) == TaskTable::kNeverStarted) return false;
    *value = table.LastStart(i) + wallOffset;
    return true;
}

bool NextStartOf(const TaskTable& table, int i, int64_t wallOffset, int64_t* value) {
    // Compares with the whole mask, so a task counts as spent only when every bit of kSpent is
    // set.
    if ((table.Flags(i) & TaskTable::kSpent) == TaskTable::kSpent) return false;
    *value = table.NextRun(i) + wallOffset;
    return true;
}

bool LastExitCodeOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    const TaskOutcome& outcome = table.Outcome(i);
    // outcome.code holds either an exit code or a signal number, and bySignal tells which. This
    // function and LastExitSignalOf test it in opposite ways, so a task has a sample in at most
    // one of the two families.
    if (!outcome.ended || !outcome.statusKnown || outcome.bySignal) return false;
    *value = outcome.code;
    return true;
}

bool LastExitSignalOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    const TaskOutcome& outcome = table.Outcome(i);
    if (!outcome.ended || !outcome.statusKnown || !outcome.bySignal) return false;
    *value = outcome.code;
    return true;
}

bool LastDurationOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    const TaskOutcome& outcome = table.Outcome(i);
    // A negative duration means it is not known; 0 is a real duration and is written.
    if (!outcome.ended || outcome.durationMilliseconds < 0) return false;
    *value = outcome.durationMilliseconds;
    return true;
}

bool RunningOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    *value = table.Outcome(i).Running() ? 1 : 0;
    return true;
}

// The counters give a value for each task even when it is 0, so their series exist before the
// first start.
bool StartsOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    *value = table.Outcome(i).starts;
    return true;
}

bool NonzeroEndsOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    *value = table.Outcome(i).failedEnds;
    return true;
}

bool SkipsOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    *value = table.Outcome(i).skips;
    return true;
}

bool FailedStartsOf(const TaskTable& table, int i, int64_t, int64_t* value) {
    *value = table.Outcome(i).failedStarts;
    return true;
}

// The order here is the order of the families in the text. Only the duration is kept in
// milliseconds, so it alone is scaled: 1500 stands for 1.5 seconds.
constexpr TaskMetric kTaskMetrics[] = {
    {kMetricLastStart, kPromGauge, kHelpLastStart, LastStartOf, MetricScale::kUnits},
    {kMetricNextStart, kPromGauge, kHelpNextStart, NextStartOf, MetricScale::kUnits},
    {kMetricLastExitCode, kPromGauge, kHelpLastExitCode, LastExitCodeOf, MetricScale::kUnits},
    {kMetricLastExitSignal, kPromGauge, kHelpLastExitSignal, LastExitSignalOf, MetricScale::kUnits},
    {kMetricLastDuration, kPromGauge, kHelpLastDuration, LastDurationOf, MetricScale::kThousandths},
    {kMetricRunning, kPromGauge, kHelpRunning, RunningOf, MetricScale::kUnits},
    {kMetricStarts, kPromCounter, kHelpStarts, StartsOf, MetricScale::kUnits},
    {kMetricNonzeroEnds, kPromCounter, kHelpNonzeroEnds, NonzeroEndsOf, MetricScale::kUnits},
    {kMetricSkips, kPromCounter, kHelpSkips, SkipsOf, MetricScale::kUnits},
    {kMetricFailedStarts, kPromCounter, kHelpFailedStarts, FailedStartsOf, MetricScale::kUnits},
};

bool AppendScheduleMetrics(const TaskTable& table, const char* schedulePath, int64_t wallOffset, Text* out) {
    // The path and digests are text, which a sample's value cannot hold, so they travel as labels
    // on a sample whose value is 1.
    const PromLabel info[] = {{kLabelPath, schedulePath},
                              {kLabelFileDigest, table.FileDigest()},
                              {kLabelVariantDigest, table.VariantDigest()}};
    // The && chain keeps each header directly before its sample and stops at the first append that
    // fails.
    return AppendPromFamily(out, kMetricLoadTime, kPromGauge, kHelpLoadTime) &&
           AppendPromSample(out, kMetricLoadTime, nullptr, 0, table.LoadTime() + wallOffset) &&
           AppendPromFamily(out, kMetricInfo, kPromGauge, kHelpInfo) &&
           AppendPromSample(out, kMetricInfo, info, sizeof info / sizeof info[0], 1) &&
           AppendPromFamily(out, kMetricTasks, kPromGauge, kHelpTasks) &&
           AppendPromSample(out, kMetricTasks, nullptr, 0, table.Count());
}

bool AppendTaskMetric(const TaskTable& table, const TaskMetric& metric, int64_t wallOffset, Text* out) {
    // The header is written even when no task has a value, as for the last start before any task
    // ran.
    if (!AppendPromFamily(out, metric.name, metric.type, metric.help)) return false;
    for (int i = 0; i < table.Count(); ++i) {
        int64_t value = 0;
        if (!metric.value(table, i, wallOffset, &value)) continue;
        char id[kTaskIdSize];
        TaskId(table.Key(i), id);
        char line[kNumberSize];
        std::snprintf(line, sizeof line, "%d", static_cast<int>(table.Line(i)));
        // The id comes from the task's key; the line keeps the samples of two tasks apart should
        // their ids be the same.
        const PromLabel labels[] = {{kLabelTask, id}, {kLabelLine, line}};
        const bool kept = metric.scale == MetricScale::kThousandths
                              ? AppendPromSampleMilli(out, metric.name, labels, 2, value)
                              : AppendPromSample(out, metric.name, labels, 2, value);
        if (!kept) return false;
    }
    return true;
}

}  // namespace

bool FormatMetrics(const TaskTable& table, const char* schedulePath, int64_t wallOffset, Text* out) {
    if (!AppendScheduleMetrics(table, schedulePath, wallOffset, out)) return false;
    for (const TaskMetric& metric : kTaskMetrics) {
        if (!AppendTaskMetric(table, metric, wallOffset, out)) return false;
    }
    return true;
}

#include "scheduler/metrics_format.h"

#include <cstdio>

#include "foundation/prom_text.h"
#include "scheduler/metrics_texts.h"
#include "scheduler/task_digest.h"
#include "scheduler/task_table.h"

namespace {

constexpr int kNumberSize = 24;

// One family of a value per task: false from value when the task has none now.
struct TaskMetric {
    const char* name;
    const char* type;
    const char* help;
    bool (*value)(const TaskTable& table, int i, int64_t wallOffset, int64_t* value);
};

bool LastStartOf(const TaskTable& table, int i, int64_t wallOffset, int64_t* value) {
    if (table.LastStart(i) == TaskTable::kNeverStarted) return false;
    *value = table.LastStart(i) + wallOffset;
    return true;
}

bool NextStartOf(const TaskTable& table, int i, int64_t wallOffset, int64_t* value) {
    if ((table.Flags(i) & TaskTable::kSpent) == TaskTable::kSpent) return false;
    *value = table.NextRun(i) + wallOffset;
    return true;
}

constexpr TaskMetric kTaskMetrics[] = {
    {kMetricLastStart, kPromGauge, kHelpLastStart, LastStartOf},
    {kMetricNextStart, kPromGauge, kHelpNextStart, NextStartOf},
};

bool AppendScheduleMetrics(const TaskTable& table, const char* schedulePath, int64_t wallOffset, Text* out) {
    const PromLabel info[] = {{kLabelPath, schedulePath},
                              {kLabelFileDigest, table.FileDigest()},
                              {kLabelVariantDigest, table.VariantDigest()}};
    return AppendPromFamily(out, kMetricLoadTime, kPromGauge, kHelpLoadTime) &&
           AppendPromSample(out, kMetricLoadTime, nullptr, 0, table.LoadTime() + wallOffset) &&
           AppendPromFamily(out, kMetricInfo, kPromGauge, kHelpInfo) &&
           AppendPromSample(out, kMetricInfo, info, sizeof info / sizeof info[0], 1) &&
           AppendPromFamily(out, kMetricTasks, kPromGauge, kHelpTasks) &&
           AppendPromSample(out, kMetricTasks, nullptr, 0, table.Count());
}

bool AppendTaskMetric(const TaskTable& table, const TaskMetric& metric, int64_t wallOffset, Text* out) {
    if (!AppendPromFamily(out, metric.name, metric.type, metric.help)) return false;
    for (int i = 0; i < table.Count(); ++i) {
        int64_t value = 0;
        if (!metric.value(table, i, wallOffset, &value)) continue;
        char id[kTaskIdSize];
        TaskId(table.Key(i), id);
        char line[kNumberSize];
        std::snprintf(line, sizeof line, "%d", static_cast<int>(table.Line(i)));
        const PromLabel labels[] = {{kLabelTask, id}, {kLabelLine, line}};
        if (!AppendPromSample(out, metric.name, labels, 2, value)) return false;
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

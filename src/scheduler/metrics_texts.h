// The metrics file: its name and its families, written beside the state file at the
// same moments. Names follow the exposition format's conventions: a unit's suffix
// (_seconds, _timestamp_seconds), _total for a counter, _info for the labels of what
// is in use.
#pragma once

// Beside the executable, named after it like the state file; a textfile collector
// reads every file of this extension in its directory.
constexpr char kMetricsExtension[] = ".prom";

constexpr char kPromGauge[] = "gauge";
constexpr char kPromCounter[] = "counter";

constexpr char kMetricLoadTime[] = "morvane_schedule_load_timestamp_seconds";
constexpr char kHelpLoadTime[] = "When the schedule in use was loaded, in seconds since 1970.";
constexpr char kMetricInfo[] = "morvane_schedule_info";
constexpr char kHelpInfo[] = "The schedule in use: its file, the digest of its bytes and of what this host runs.";
constexpr char kMetricTasks[] = "morvane_tasks";
constexpr char kHelpTasks[] = "The tasks of the schedule in use.";
constexpr char kMetricLastStart[] = "morvane_task_last_start_timestamp_seconds";
constexpr char kHelpLastStart[] = "The task's last start, in seconds since 1970; none before its first.";
constexpr char kMetricNextStart[] = "morvane_task_next_start_timestamp_seconds";
constexpr char kHelpNextStart[] = "The task's next start, in seconds since 1970; none for a run-once task that ran.";

constexpr char kLabelPath[] = "path";
constexpr char kLabelFileDigest[] = "file_digest";
constexpr char kLabelVariantDigest[] = "variant_digest";
constexpr char kLabelTask[] = "task";
constexpr char kLabelLine[] = "line";

constexpr char kMsgMetricsWriteError[] = "Metrics file write error : file [%s] : [%s]\n";

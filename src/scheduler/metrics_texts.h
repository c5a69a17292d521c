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
// How each task's starts ended since the load. An end keeps its samples while the
// next start runs; the counters start again at 0 at every load (a counter reset).
constexpr char kMetricLastExitCode[] = "morvane_task_last_exit_code";
constexpr char kHelpLastExitCode[] = "The exit code of the task's last end; none before one, or for an end by a signal or "
                                     "of unknown status.";
constexpr char kMetricLastExitSignal[] = "morvane_task_last_exit_signal";
constexpr char kHelpLastExitSignal[] = "The signal that ended the task's last end; none unless a signal ended it.";
constexpr char kMetricLastDuration[] = "morvane_task_last_duration_seconds";
constexpr char kHelpLastDuration[] = "How long the task's last ended start ran, in seconds; none when not known.";
constexpr char kMetricRunning[] = "morvane_task_running";
constexpr char kHelpRunning[] = "1 while the task's last start runs, else 0.";
constexpr char kMetricStarts[] = "morvane_task_starts_total";
constexpr char kHelpStarts[] = "The task's starts since the schedule's load (0 again at each load).";
constexpr char kMetricNonzeroEnds[] = "morvane_task_nonzero_ends_total";
constexpr char kHelpNonzeroEnds[] =
    "The task's ends with an exit code other than 0 or by a signal since the schedule's load (0 again at each load).";
constexpr char kMetricSkips[] = "morvane_task_skips_total";
constexpr char kHelpSkips[] =
    "The task's starts skipped while its previous start ran, since the schedule's load (0 again at each load).";
constexpr char kMetricFailedStarts[] = "morvane_task_failed_starts_total";
constexpr char kHelpFailedStarts[] = "The task's starts that failed since the schedule's load (0 again at each load).";

constexpr char kLabelPath[] = "path";
constexpr char kLabelFileDigest[] = "file_digest";
constexpr char kLabelVariantDigest[] = "variant_digest";
constexpr char kLabelTask[] = "task";
constexpr char kLabelLine[] = "line";

constexpr char kMsgMetricsWriteError[] = "Metrics file write error : file [%s] : [%s]\n";

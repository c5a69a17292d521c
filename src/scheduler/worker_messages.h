// The worker loop's fixed values and the messages it writes. Input only ever goes in as %s.
#pragma once

#include <cstdint>

// A run-once task whose start failed, and a load that failed, are tried again an
// eighth of a unit later, rounded up to whole seconds (at least one).
constexpr int32_t kPassesPerUnit = 8;
// A changed file is loaded once its stamps stayed the same this long (or it last
// changed longer ago), and no writer holds it open.
constexpr int64_t kSettleMilliseconds = 1000;
// The worker wakes at least this often, whatever is due: it bounds the lateness after
// a resume and finds saves on file systems that report no changes. No wait is longer.
constexpr int64_t kFallbackWakeMilliseconds = 60000;
// A change that has not settled for this long is said once.
constexpr int64_t kKeepsChangingMilliseconds = 60000;
// How long the start waits for the file to settle, within the start-pending wait hint.
constexpr int64_t kFirstLoadPatienceMilliseconds = 2000;
// How long a first load reads again a state file that another process holds without
// sharing it (how often: kStateReadRetryMilliseconds), before it is given up; at the
// start, never past the first load's patience and one settle period (the start-pending
// wait hint).
constexpr int64_t kStateReadPatienceMilliseconds = 1000;

// The executable's own path cannot be had: the system's text and code. Written to
// standard output, never to a log that would have no place of its own.
constexpr char kMsgNoExecutablePath[] = "Executable path error : [%s (0x%x)] : the program does not start\n";
constexpr char kMsgIniLoadError[] = "ini file load error : [%s]\n";
constexpr char kMsgIniCheckError[] = "ini file check error : [%s]\n";
constexpr char kMsgExecuteError[] = "Execute error : file [%s] : [%s]\n";
constexpr char kMsgIniKeepsChanging[] = "ini file keeps changing : [%s] : the previous schedule runs on\n";
constexpr char kMsgIniKeepsChangingAtStart[] = "ini file keeps changing : [%s] : no schedule runs until it settles\n";
// A task's process ended with a code other than 0; on Linux, one that a signal ended.
constexpr char kMsgTaskExitCode[] = "Task exit code : [%d] : in command [%s]\n";
constexpr char kMsgTaskExitSignal[] = "Task exit signal : [%d] : in command [%s]\n";
// Under overlap=skip, the first start skipped since the task last started.
constexpr char kMsgTaskSkipped[] = "Task still running : start skipped : in command [%s]\n";
// The ends taken from the starter at a time: the rest wait for the next round.
constexpr int kEndsPerTake = 64;
// Console mode's line for every command started.
constexpr char kConsoleExecLine[] = "Exec [%s]\n";

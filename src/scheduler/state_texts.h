// The state file: its name, its lines, its limits and the messages about it.
// Input only ever goes in as %s.
#pragma once

#include <cstdint>

#include "foundation/limits.h"

// A state file that another process holds without sharing it is read again this often
// while the worker's patience at the start lasts.
constexpr int64_t kStateReadRetryMilliseconds = 100;

// The system's text for a failed file-stamp capture is read into a buffer of this
// size; the path follows it after the separator.
constexpr int kFileStampErrorTextSize = 256;
constexpr char kFileStampErrorSeparator[] = " : ";

// Beside the executable, named after it like the schedule and the log.
constexpr char kStateExtension[] = ".state";
// Beside the state file: the lock of the one process that writes it.
constexpr char kStateLockSuffix[] = ".lock";

// The first line names the format and its version; a reader refuses a later version
// and reads every earlier one (version 1 has no outcome lines).
constexpr char kStateMagic[] = "morvane state";
constexpr int32_t kStateVersion = 2;
constexpr int32_t kStateOldestVersion = 1;
constexpr char kStateVersionFormat[] = "morvane state %d\n";

// One line each, in this order; a reader skips a line whose first word it does
// not know, so that a later writer of the same version may add lines.
constexpr char kStateSchedule[] = "schedule";
constexpr char kStateStamps[] = "stamps";
constexpr char kStateUnit[] = "unit";
// Only for a schedule with a splay: after the unit, and after each task its offset.
constexpr char kStateSplay[] = "splay";
constexpr char kStateOffset[] = "offset";
constexpr char kStateLoaded[] = "loaded";
constexpr char kStateWriter[] = "writer";
constexpr char kStateTasks[] = "tasks";
constexpr char kStateTask[] = "task";
constexpr char kStateEnd[] = "end";

constexpr char kStateScheduleFormat[] = "schedule %s\n";
constexpr char kStateStampsFormat[] = "stamps %llu %llu %llu\n";
constexpr char kStateUnitFormat[] = "unit %d\n";
constexpr char kStateSplayFormat[] = "splay %d\n";
constexpr char kStateOffsetFormat[] = "offset %d\n";
constexpr char kStateLoadedFormat[] = "loaded %lld\n";
constexpr char kStateWriterFormat[] = "writer %lu %s\n";
constexpr char kStateTasksFormat[] = "tasks %d\n";
// kind, interval and delay in seconds, pending, last start, next start, command.
constexpr char kStateTaskFormat[] = "task %c %d %d %s %s %lld %s\n";
constexpr char kStateEndLine[] = "end\n";
// After a periodic task's line (and its offset line), only when it dropped starts after gaps: how
// many. A reader that does not know the word skips the line.
constexpr char kStateDropped[] = "dropped";
// After the writer's line: the digests of the schedule's file and of its variant,
// 64 lower-case hexadecimal digits each.
constexpr char kStateDigests[] = "digests";
constexpr char kStateDigestsFormat[] = "digests %s %s\n";
constexpr char kStateDroppedFormat[] = "dropped %lld\n";
// Version 2, after a task's other lines, each only when it has something to say:
// how its last start ended (exit and the code, signal and the signal, or unknown)
// and how long it ran, in milliseconds (-1: not known);
constexpr char kStateEnded[] = "ended";
constexpr char kStateEndedFormat[] = "ended %s %ld %lld\n";
constexpr char kStateEndedExit[] = "exit";
constexpr char kStateEndedSignal[] = "signal";
constexpr char kStateEndedUnknown[] = "unknown";
// the process of its last start while it runs: its id, the system's record of its
// start (process_starter.h), and the wall-clock time the task started it;
constexpr char kStateRunning[] = "running";
constexpr char kStateRunningFormat[] = "running %lu %lld %lld\n";
// its counts since the schedule's load, when one is not 0: starts, ends with a code
// other than 0, starts skipped, starts that failed.
constexpr char kStateCounts[] = "counts";
constexpr char kStateCountsFormat[] = "counts %lld %lld %lld %lld\n";

constexpr char kStateModeService[] = "service";
constexpr char kStateModeConsole[] = "console";
constexpr char kStatePending[] = "pending";
constexpr char kStateDone[] = "done";
constexpr char kStateNoPending[] = "-";
constexpr char kStateNever[] = "never";

// Room for a line's fields besides its last one, which is a path or a command.
constexpr int kStateFieldsSize = 128;
// The longest line a reader takes, its line end included: its fields and the
// longest path of any system the program runs on (a command is shorter).
constexpr int kStateLineSize = kStateFieldsSize + kLongPathSize;
// The lines besides the tasks': the version, the six of the header, the end.
constexpr int kStateHeaderLines = 8;
// The largest file a writer makes: every task and header line at its longest. A
// task's command is far shorter than a path (kCommandLineSize), which leaves room
// for its short lines (offset, dropped, ended, running, counts).
// A larger file is refused without being read further.
constexpr int kStateFileSizeLimit = (kMaxTasks + kStateHeaderLines) * kStateLineSize;
static_assert(kCommandLineSize + 6 * kStateFieldsSize <= kStateLineSize, "a task's lines fit a line of a path");

constexpr char kMsgStateReadError[] = "State file read error : file [%s] : [%s]\n";
constexpr char kMsgStateFormatError[] = "State file format error : file [%s] : line [%d] : ignored\n";
constexpr char kMsgStateWriteError[] = "State file write error : file [%s] : [%s]\n";
// Once, when another process of the same directory holds the state file's lock.
constexpr char kMsgStateHeldElsewhere[] =
    "State file kept by another process : file [%s] : this process does not write it while that one runs\n";

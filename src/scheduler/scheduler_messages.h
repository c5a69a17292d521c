// The task table's fixed limits and the messages it writes for refused entries.
// Each message names the whole value of the entry; input only ever goes in as %s.
#pragma once

#include <cstdint>

#include "foundation/limits.h"

// The configuration keys the table reads (case matters).
constexpr char kTaskKey[] = "task";
constexpr char kUnitKey[] = "unit";
constexpr char kSplayKey[] = "splay";
constexpr char kHeartbeatKey[] = "heartbeat";
// What a periodic task does when its previous start still runs at its due time:
// kOverlapAllow starts it all the same (also without the key), kOverlapSkip skips that start.
constexpr char kOverlapKey[] = "overlap";
constexpr char kOverlapAllow[] = "allow";
constexpr char kOverlapSkip[] = "skip";

constexpr int32_t kMinUnitSeconds = 1;
constexpr int32_t kMaxUnitSeconds = 86400;
constexpr int32_t kMinIntervalSeconds = 1;
constexpr int32_t kMaxIntervalSeconds = 604800;  // one week
constexpr int32_t kMinDelaySeconds = 0;
constexpr int32_t kMaxDelaySeconds = 604800;
// The splay: the span over which each task's first start moves, one offset per
// computer and task; 0 for none.
constexpr int32_t kMinSplaySeconds = 0;
constexpr int32_t kMaxSplaySeconds = 604800;
// The heartbeat: an event every this many hours after the load; 0 for none.
constexpr int32_t kMinHeartbeatHours = 0;
constexpr int32_t kMaxHeartbeatHours = 168;
constexpr int64_t kSecondsPerHour = 3600;
// A resolved command, quotes and terminating zero included, fits a path of the
// system's (SystemPathSize(), at most this buffer).
constexpr int kResolvedCommandSize = kLongPathSize;

constexpr char kMsgTooManyTasks[] = "Too many task list : in command [%s]\n";
constexpr char kMsgIntervalError[] = "Interval time error : [%d]unit : in command [%s]\n";
constexpr char kMsgNoDelay[] = "No delay time : in command [%s]\n";
constexpr char kMsgDelayError[] = "Delay time error : [%d]unit : in command [%s]\n";
constexpr char kMsgNoCommand[] = "No delay time or execute file : in command [%s]\n";
constexpr char kMsgNoModulePath[] = "Cannot get module path. Please set fullpath-name : [%s]\n";
constexpr char kMsgCommandTooLong[] = "Command path too long : in command [%s]\n";
// The command line, resolved, is longer than the launcher takes (kCommandLineSize).
constexpr char kMsgCommandLineTooLong[] = "Command line too long : in command [%s]\n";
constexpr char kMsgUnitError[] = "Unit time error : [%d]sec : in command [%s]\n";
constexpr char kMsgSplayError[] = "Splay time error : [%d]sec : in command [%s]\n";
constexpr char kMsgHeartbeatError[] = "Heartbeat time error : [%d]hours : in command [%s]\n";
// An "overlap" value other than allow or skip: the schedule allows overlap.
constexpr char kMsgOverlapError[] = "Overlap policy error : in command [%s]\n";
// What only a check shows: a splay longer than the shortest periodic interval.
constexpr char kSplayLongerWarning[] =
    "warning : the splay [%d]sec is longer than the shortest interval [%d]sec : a first start may wait longer than "
    "its interval\n";
// The listing's form of a task's offset (after "start after[..unit]"): the offset, or,
// for a load that names no computer, the range it lies in.
constexpr char kListedOffsetFormat[] = " splay[%dsec.]";
constexpr char kListedOffsetRangeFormat[] = " splay[0-%dsec.]";
constexpr char kMsgOutOfMemory[] = "Task list load error : out of memory\n";

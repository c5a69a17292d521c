// The service's events: each kind's identifier and level, and the texts of the
// events that are not a logged message. The identifiers stay as they are: monitoring
// rules are written from them, and the program's message table explains each one.
#pragma once

#include <cstdint>

#include "platform/event_log.h"

// The service machinery's failures: two strings, "Morvane error: code" and the call.
constexpr uint32_t kEventMachineryFailed = 0;
// A schedule taken, at the first load and at each reload.
constexpr uint32_t kEventScheduleLoaded = 100;
// A message that a load wrote to the log, its own text.
constexpr uint32_t kEventLoadMessage = 101;
// A load wrote more messages than kLoadMessageEventsPerLoad.
constexpr uint32_t kEventMoreLoadMessages = 102;
// A schedule with no task, where the previous one had tasks.
constexpr uint32_t kEventScheduleEmptied = 103;
// The file keeps changing and the previous schedule runs on.
constexpr uint32_t kEventFileKeepsChanging = 104;
// The state file is unreadable or malformed.
constexpr uint32_t kEventStateUnreadable = 105;
// The state file cannot be written.
constexpr uint32_t kEventStateNotWritten = 106;
// Every heartbeat's hours after the load: the digests, the tasks and the counts since the last.
constexpr uint32_t kEventHeartbeat = 110;
// A task could not start: the execute error's text.
constexpr uint32_t kEventTaskNotStarted = 200;
// A task's process ended with a code other than 0 (or a signal): the message as logged.
constexpr uint32_t kEventTaskFailed = 201;
// A periodic task's start was skipped, its previous start still running: the message as logged.
constexpr uint32_t kEventTaskSkipped = 202;
// The log cannot be opened or written: its path and the system's reason.
constexpr uint32_t kEventLogFailed = 300;
// The log cannot rotate and stopped growing at twice its limit.
constexpr uint32_t kEventLogFull = 301;

struct EventKind {
    uint32_t id;
    EventLevel level;
};

constexpr EventKind kEventKinds[] = {
    {kEventMachineryFailed, EventLevel::kError},  {kEventScheduleLoaded, EventLevel::kInformation},
    {kEventLoadMessage, EventLevel::kWarning},    {kEventMoreLoadMessages, EventLevel::kWarning},
    {kEventScheduleEmptied, EventLevel::kWarning}, {kEventFileKeepsChanging, EventLevel::kWarning},
    {kEventStateUnreadable, EventLevel::kWarning}, {kEventStateNotWritten, EventLevel::kWarning},
    {kEventHeartbeat, EventLevel::kInformation},
    {kEventTaskNotStarted, EventLevel::kError},   {kEventTaskFailed, EventLevel::kWarning},
    {kEventTaskSkipped, EventLevel::kWarning},    {kEventLogFailed, EventLevel::kError},
    {kEventLogFull, EventLevel::kError},
};

// An event's text, cut to fit.
constexpr int kEventTextSize = 1024;

// The Warning events of one load: this many of its messages, then one event that tells
// how many more are in the log.
constexpr int kLoadMessageEventsPerLoad = 20;
// A load that says what the last load given said, for the same schedule, is given again
// only after this many seconds.
constexpr int64_t kRepeatedLoadSeconds = 60;

// The schedule's path, its unit in seconds, its number of tasks, the file's digest and the variant's.
constexpr char kEventTextScheduleLoaded[] = "Schedule loaded : file [%s] unit [%d] tasks [%d] digest [%s] variant [%s]";
// The schedule's path, the digests, its number of tasks, then the counts since the last
// heartbeat: starts, ends other than 0, skips, failed starts.
constexpr char kEventTextHeartbeat[] =
    "Heartbeat : file [%s] digest [%s] variant [%s] tasks [%d] starts [%lld] ends other than 0 [%lld] skips [%lld] "
    "failed starts [%lld]";
// How many more messages, and the log's path.
constexpr char kEventTextMoreLoadMessages[] = "Load messages : [%d] more of this load are in the log [%s]";
// The schedule's path, its number of tasks (0) and the previous load's.
constexpr char kEventTextScheduleEmptied[] = "Schedule emptied : file [%s] tasks [%d] where the previous load had [%d]";
// The log's path and the system's reason.
constexpr char kEventTextLogFailed[] = "Log file error : [%s] : [%s]";
// The log's path, the old log's path, the system's reason and the size the log stays under.
constexpr char kEventTextLogFull[] =
    "Log file cannot rotate : [%s] cannot become [%s] : [%s] : it takes no message past [%ld] bytes";

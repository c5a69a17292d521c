// The texts and exit statuses of the status word, which shows what the running
// program holds, from its state file and the service manager. Everything goes to
// standard output.
#pragma once

#include <cstdint>

// The word, matched like the others (a leading '-' or '/' dropped, case ignored).
constexpr char kWordStatus[] = "status";
// The usage line, with the program's name, after the check word's.
constexpr char kUsageStatus[] = "%s -status      to show the service and where each task stands\n";

// The states of the service manager's protocol that the platform names none for.
constexpr uint32_t kServiceContinuePending = 5;
constexpr uint32_t kServicePausePending = 6;
constexpr uint32_t kServicePaused = 7;

// The service's name and its state as the service manager reports it.
constexpr char kStatusServiceFormat[] = "Service [%s] : %s\n";
constexpr char kStatusQueryFailed[] = "Service [%s] : the service manager cannot tell : [%s]\n";
constexpr char kStateNameNotInstalled[] = "not installed";
constexpr char kStateNameStopped[] = "stopped";
constexpr char kStateNameStartPending[] = "start pending";
constexpr char kStateNameStopPending[] = "stop pending";
constexpr char kStateNameRunning[] = "running";
constexpr char kStateNameContinuePending[] = "continue pending";
constexpr char kStateNamePausePending[] = "pause pending";
constexpr char kStateNamePaused[] = "paused";
constexpr char kStateNameUnknown[] = "unknown";

// The state file: none, or why it is not read.
constexpr char kStatusNoState[] = "State file [%s] : none : no schedule has run here yet\n";
constexpr char kStatusUnreadable[] = "State file [%s] : cannot be read : [%s]\n";
constexpr char kStatusMalformed[] = "State file [%s] : malformed at line [%d]\n";

// What the state says: the schedule and its load, the writer, then the listing.
constexpr char kStatusScheduleFormat[] = "Schedule [%s] loaded [%s]\n";
constexpr char kStatusWriterFormat[] = "State written by process [%lu] in %s mode\n";
// The writer holds the state file's lock while it runs: a lock that status can take
// says that it has ended, and its next starts are not coming.
constexpr char kStatusWriterGoneFormat[] =
    "State written by process [%lu] in %s mode : that process no longer runs : no next start is coming from it\n";
constexpr char kModeService[] = "service";
constexpr char kModeConsole[] = "console";
// After each task's listing: its last start, how that start ended (kStatusEnd...,
// empty while it runs or when it never ended) and its next start, in local time.
constexpr char kStatusPeriodicTimes[] = "last [%s]%s next [%s]\n";
constexpr char kStatusPendingTimes[] = "last [%s]%s next [%s] pending\n";
constexpr char kStatusDoneTimes[] = "last [%s]%s done\n";
// The same when the writer no longer runs: no next start.
constexpr char kStatusStoppedTimes[] = "last [%s]%s\n";
constexpr char kStatusStoppedPendingTimes[] = "last [%s]%s pending\n";
// The end of the last start: its exit code, its signal (Linux) or neither known,
// then how long it ran in seconds with milliseconds, when known.
constexpr char kStatusEndExit[] = " exit [%ld]";
constexpr char kStatusEndSignal[] = " signal [%ld]";
constexpr char kStatusEndUnknown[] = " exit [unknown]";
constexpr char kStatusEndTook[] = " took [%lld.%03llds]";
constexpr int kStatusEndSize = 96;
// The process of the last start while it runs: since when, and its id.
constexpr char kStatusRunningProcess[] = "running since [%s] process [%lu]\n";
// The task's counts since the schedule's load, when one is not 0.
constexpr char kStatusCounts[] = "starts [%lld] failed exits [%lld] skipped [%lld] failed starts [%lld]\n";
constexpr char kStatusNever[] = "never";
// After a periodic task's times, only when it dropped starts after gaps: how many.
constexpr char kStatusDropped[] = "dropped [%lld]\n";
// The schedule's stamps differ from those of the load the state describes.
constexpr char kStatusFileChanged[] =
    "The schedule file changed after this state was written : the change is not loaded yet\n";

// After the writer's line, when the state file gives them: the file's digest and the variant's.
constexpr char kStatusDigestsFormat[] = "Schedule digest [%s] variant [%s]\n";

// The word after status that asks for one JSON object instead of the lines.
constexpr char kOptionJson[] = "--json";
constexpr char kStatusJsonOutOfMemory[] = "status : out of memory\n";
// Time in UTC as the JSON gives it, ISO 8601.
constexpr char kUtcTimeFormat[] = "%Y-%m-%dT%H:%M:%SZ";

// Local time as the lines show it.
constexpr char kLocalTimeFormat[] = "%Y-%m-%d %H:%M:%S";
constexpr int kLocalTimeSize = 32;

// Exit statuses, decided by the service's state alone.
constexpr int kStatusRunning = 0;        // running or pending, state readable
constexpr int kStatusRunningNoState = 1;  // running or pending, state missing or unreadable
constexpr int kStatusStopped = 3;
constexpr int kStatusNotInstalled = 4;    // also when the service manager cannot tell

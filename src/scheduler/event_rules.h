// Which of the worker's facts become events, so that the event log tells an
// administrator what to act on without flooding:
// - a load's messages: the first kLoadMessageEventsPerLoad, then one event with how
//   many more are in the log; a load that says exactly what the last load given said
//   is given again only kRepeatedLoadSeconds later;
// - a schedule taken, and one that has no task where the previous one had tasks;
// - every heartbeat;
// - a task's failed start: once per task and schedule, again only after that task
//   started or a new schedule was taken;
// - a task's failed end, and a start of it skipped: each once per task and
//   schedule, again only after that task ended with 0 or a new schedule was taken;
// - a log that cannot be opened or written: once per load (and once before the
//   first load);
// - a log that cannot rotate: once, again only after it rotated.
#pragma once

#include <cstdint>

#include "foundation/log_watch.h"
#include "platform/event_log.h"
#include "foundation/text_list.h"
#include "scheduler/task_counts.h"

// How a load ended: taken (its schedule runs now) or not (failed or dropped);
// unit and tasks are those of the schedule taken.
struct LoadOutcome {
    const char* path;
    bool taken;
    int32_t unit;
    int tasks;
    const char* fileDigest = "";
    const char* variantDigest = "";
};

// What a heartbeat tells: the schedule in use, and the counts since the last heartbeat.
struct HeartbeatFacts {
    const char* path;
    const char* fileDigest;
    const char* variantDigest;
    int tasks;
    TaskCounts counts;
};

class EventRules : public LogWatch {
public:
    // The events are written to log, which must outlive the rules.
    explicit EventRules(EventLog& log) : log_(log) {}
    void LoadBegins();
    // A message of the load under way (text as logged), or of none: a message outside
    // a load is given at once.
    void LoadMessage(const char* text, int line);
    // now: the wall-clock time in seconds.
    void LoadEnded(const LoadOutcome& outcome, int64_t now);
    // line: the task's entry line, which tells the task within its schedule.
    void TaskStartFailed(int line, const char* text);
    void TaskStarted(int line);
    // Every one is given.
    void Heartbeat(const HeartbeatFacts& facts);
    void TaskEndedBadly(int line, const char* text);
    void TaskSkipped(int line, const char* text);
    void TaskEndedWell(int line);

    // The log's failures, as its watch (log_watch.h).
    void LogFailed(const char* path, const char* reason) override;
    void LogStuck(const char* path, const char* oldPath, const char* reason, long limit) override;
    void LogRotated() override;

private:
    void GiveLoadMessages(int64_t now);
    bool RepeatsTheLastGiven(int64_t now) const;

    EventLog& log_;
    bool inLoad_ = false;
    TextList pending_;       // the load's first messages, to give when it ends
    int more_ = 0;           // its messages beyond those
    uint64_t fingerprint_ = 0;
    bool anyGiven_ = false;  // the last load whose messages were given:
    uint64_t givenFingerprint_ = 0;
    int64_t givenAt_ = 0;
    int previousTasks_ = -1;  // the tasks of the schedule in use; -1 before the first
    // The tasks whose event of a kind was given, by their lines (0: a free slot).
    class GivenTasks {
    public:
        // false when line's was given already; else notes it.
        bool Note(int line);
        void Forget(int line);
        void Clear() { lines_.Clear(); }

    private:
        int Slot(int line) const;
        TextList lines_;
    };
    GivenTasks failed_;  // event 200
    GivenTasks endedBadly_;  // event 201
    GivenTasks skipped_;  // event 202
    bool logFailureGiven_ = false;  // in this load
    bool logStuckGiven_ = false;    // since the log last rotated
};

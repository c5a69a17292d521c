// TaskTable: the loaded schedule, built from the "unit" and "task" entries of a
// configuration file.
#pragma once

#include <cstdint>

#include "foundation/base_path.h"
#include "foundation/sha256.h"
#include "foundation/text_list.h"
#include "platform/platform.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/task_outcome.h"
#include "scheduler/task_place.h"

class MessageSink;
struct LoadSettings;

// Where a periodic task of an earlier run of the program stood, on this run's clock.
struct RememberedTask {
    int32_t interval;  // seconds
    int32_t delay;     // seconds
    const char* command;
    int64_t lastStart;  // TaskTable::kNeverStarted when it never started
    int64_t nextRun;
    int64_t dropped;  // starts dropped after gaps so far
    // Its last end and the process still running from its last start (one that
    // runs now: the caller has followed it again).
    TaskOutcome outcome;
};

// What a schedule keeps of one task beside its command line: what the load read
// (delay, flags, line, kind) and where the task stands.
struct ScheduledTask {
    int64_t nextRun;
    int64_t lastStart;
    int64_t dropped;
    int32_t offset;
    int32_t flags;
    int32_t line;
    int32_t delay;
    TaskKind kind;
    TaskOutcome outcome;
};

class TaskTable {
public:
    static constexpr int32_t kDefaultUnit = 60;
    // A task's flags, two bits: kRunOnce for a B or I task, kHasRun once it started.
    static constexpr int32_t kRunOnce = 2;
    static constexpr int32_t kHasRun = 4;
    static constexpr int64_t kNeverStarted = INT64_MIN;
    // The states a load gives: a periodic task; a run-once task still to run; one
    // that ran, or a B task that a reload spent.
    static constexpr int32_t kPeriodic = 0;
    static constexpr int32_t kPending = kRunOnce;
    static constexpr int32_t kSpent = kRunOnce | kHasRun;

    // The messages of every load, the reader's included, go to sink; the loads read
    // through platform and take their times from clock. All three must outlive the table.
    TaskTable(MessageSink& sink, const Platform& platform, const ScheduleClock& clock)
        : sink_(sink), platform_(platform), clock_(clock), basePath_(platform.files) {}
    ~TaskTable();
    TaskTable(const TaskTable&) = delete;
    TaskTable& operator=(const TaskTable&) = delete;

    // Clears the schedule in use (unit 60 again) and drops a prepared one.
    void Clear();
    // reload: false for the first load after start, true for every later one.
    // A failed load keeps the previous contents. Prepare, then TakePrepared.
    // settings: how the reader reads the file (null: as the computer it runs on).
    bool Load(const char* path, bool reload, const LoadSettings* settings = nullptr);
    // Builds a schedule from the file beside the one in use, which runs on
    // unchanged; false, with nothing prepared, when the file or memory failed.
    bool Prepare(const char* path, bool reload, const LoadSettings* settings = nullptr);
    // The prepared schedule replaces the one in use and, in console mode, is listed.
    // Tasks keep their places by the rule of task_place.h: under the same unit and
    // splay, an unchanged periodic task keeps the next-run time (and last start) of the task it
    // pairs with; a B task that a reload spent stays pending when the B task of the
    // same command it pairs with had not run yet, due at the service's start plus its
    // own delay and offset.
    void TakePrepared();
    // At the first load, before the prepared schedule is taken: each periodic task
    // equal to a remembered one of the same unit and splay (interval, first delay and
    // command; duplicates pair up in order) takes that task's place and its dropped
    // starts. A place that has passed starts once, the starts it missed counting as
    // dropped; one later than one interval from now is brought back to now plus one
    // interval.
    void ResumePrepared(int32_t rememberedUnit, int32_t rememberedSplay, const RememberedTask* remembered, int count,
                        int64_t now);
    // Frees the prepared schedule; the one in use runs on.
    void DropPrepared();
    // Inline: every pass asks it of every task.
    bool IsDue(int i, int64_t now) const { return (Flags(i) & kSpent) != kSpent && NextRun(i) <= now; }
    // The system's code for why the reader refused the last Prepare's file once
    // it had opened (others may write it, it is no text file); 0 otherwise.
    uint32_t ReaderRefusal() const { return readerRefusal_; }

    int Count() const { return Commands().Count(); }
    int32_t Unit() const { return InUse().unit; }
    // The span (seconds) over which the first starts move; 0 for none.
    int32_t Splay() const { return InUse().splay; }
    // Task i's offset (seconds) within the splay: its first start comes this much
    // after its delay. 0 when OffsetsKnown() is false.
    int32_t Offset(int i) const { return InUse().tasks[i].offset; }
    // false for a load read as no named computer (a check as any other host).
    bool OffsetsKnown() const { return InUse().offsetsKnown; }
    int64_t& NextRun(int i) { return InUse().tasks[i].nextRun; }
    int32_t& Flags(int i) { return InUse().tasks[i].flags; }
    int64_t NextRun(int i) const { return InUse().tasks[i].nextRun; }
    int32_t Flags(int i) const { return InUse().tasks[i].flags; }
    // The line of the file (from 1) that task i's entry was read from.
    int32_t Line(int i) const { return InUse().tasks[i].line; }
    // True for a task that runs once after the service starts (B), false for one
    // that runs once after every load (I) and for a periodic task.
    bool IsBootTask(int i) const;
    // The first delay in seconds, as the file gives it.
    int32_t Delay(int i) const { return InUse().tasks[i].delay; }
    // The time of the task's last successful start, or kNeverStarted.
    int64_t& LastStart(int i) { return InUse().tasks[i].lastStart; }
    int64_t LastStart(int i) const { return InUse().tasks[i].lastStart; }
    // The starts of a periodic task dropped after gaps (task_place.h), carried over
    // wherever its place is kept.
    int64_t& Dropped(int i) { return InUse().tasks[i].dropped; }
    int64_t Dropped(int i) const { return InUse().tasks[i].dropped; }
    // What task i's starts came to; kept wherever its place is kept, the counts
    // started again at every load.
    TaskOutcome& Outcome(int i) { return InUse().tasks[i].outcome; }
    const TaskOutcome& Outcome(int i) const { return InUse().tasks[i].outcome; }
    // The "overlap" entry's policy for the periodic tasks, and whether the file gave one.
    OverlapPolicy Overlap() const { return InUse().overlap; }
    bool OverlapGiven() const { return InUse().overlapGiven; }
    // Entry i: task i's resolved command line, with its interval in seconds as value.
    const TextList& Commands() const { return InUse().commands; }
    // The scheduler's time (schedule_clock.h) of the last successful load, from which
    // the delays count.
    int64_t LoadTime() const { return InUse().loadTime; }
    // What identifies task i for keeping its place.
    TaskKey Key(int i) const { return KeyOf(InUse(), i); }
    // The hours between two heartbeats; 0 for none.
    int32_t HeartbeatHours() const { return InUse().heartbeatHours; }
    // The processes of earlier starts that a newer start of the same task replaced
    // as its running one while they still ran (overlap=allow): each entry the
    // command that started it, its value the process id (0: a free entry). Kept
    // across loads, so that their ends still count for the task of that command.
    TextList& ReplacedStarts() { return replacedStarts_; }
    // The SHA-256 of the bytes loaded ("" when the load read its lines elsewhere: a
    // check's hosts after the first), and of what the schedule runs (task_digest.h),
    // in lower-case hexadecimal.
    const char* FileDigest() const { return InUse().fileDigest; }
    const char* VariantDigest() const { return InUse().variantDigest; }

private:
    struct Schedule {
        int32_t unit = kDefaultUnit;
        int32_t splay = 0;
        OverlapPolicy overlap = OverlapPolicy::kAllow;
        bool overlapGiven = false;
        bool offsetsKnown = true;
        ScheduledTask* tasks = nullptr;  // one for each command, allocated at their exact count
        TextList commands;
        int64_t loadTime = 0;
        bool firstLoad = false;
        int32_t heartbeatHours = 0;
        char fileDigest[kSha256HexSize] = "";
        char variantDigest[kSha256HexSize] = "";
    };
    class PlacesOf;
    static TaskKey KeyOf(const Schedule& schedule, int i);
    static void NoteDigests(const char* fileDigest, Schedule* schedule);
    void KeepPlaces(const Schedule& previous, Schedule* next) const;
    static void Free(Schedule* schedule);
    Schedule& InUse() { return schedules_[current_]; }
    const Schedule& InUse() const { return schedules_[current_]; }
    Schedule& Prepared() { return schedules_[1 - current_]; }

    // The schedule in use, and the one a load builds beside it, so that a load
    // that fails or is dropped leaves the schedule in use as it was.
    Schedule schedules_[2];
    int current_ = 0;
    bool prepared_ = false;
    MessageSink& sink_;
    const Platform& platform_;
    const ScheduleClock& clock_;
    KeptBasePath basePath_;
    uint32_t readerRefusal_ = 0;
    TextList replacedStarts_;
    // The time of the first load taken, from which B tasks count their delays.
    int64_t serviceStart_ = 0;
};

/*
 * Decides which facts about loads, tasks and the log itself become event log entries, and holds
 * back repetitions. A load runs from LoadBegins through LoadMessage to LoadEnded: its messages are
 * collected and fingerprinted on the way, and written out only at the end, unless they repeat the
 * last ones given. Task events pass through one list of entry lines per kind, which a better
 * outcome or a newly taken schedule clears. The log's own failures are held back by two flags, one
 * reset by a load's begin and one by a rotation.
 */
#include "scheduler/event_rules.h"

#include "foundation/event_report.h"
#include "foundation/event_texts.h"
#include "foundation/log.h"

namespace {
// FNV-1a, 64 bits: what a load said, to tell a repetition.
constexpr uint64_t kFingerprintStart = 14695981039346656037ull;
constexpr uint64_t kFingerprintPrime = 1099511628211ull;
// Marks a reusable slot in GivenTasks, so 0 must not be used as a task's entry line.
constexpr int32_t kFreeSlot = 0;

uint64_t Mix(uint64_t fingerprint, unsigned char byte) {
    return (fingerprint ^ byte) * kFingerprintPrime;
}

// The line goes in as four bytes, lowest first (258 gives 2, 1, 0, 0), so the same text on another
// line counts as something new. The order of messages matters too.
uint64_t MixMessage(uint64_t fingerprint, const char* text, int line) {
    for (const char* c = text; *c; ++c) fingerprint = Mix(fingerprint, static_cast<unsigned char>(*c));
    for (int shift = 0; shift < 32; shift += 8) {
        fingerprint = Mix(fingerprint, static_cast<unsigned char>(static_cast<uint32_t>(line) >> shift));
    }
    return Mix(fingerprint, 0);
}
}  // namespace

void EventRules::LoadBegins() {
    inLoad_ = true;
    pending_.Clear();
    more_ = 0;
    fingerprint_ = kFingerprintStart;
    logFailureGiven_ = false;
}

void EventRules::LoadMessage(const char* text, int line) {
    if (!inLoad_) {
        ReportEvent(log_, kEventLoadMessage, "%s", text);
        return;
    }
    // Mixed in before the cap is looked at, so a change in a message that is only counted still
    // changes the fingerprint.
    fingerprint_ = MixMessage(fingerprint_, text, line);
    // A message that finds no room is counted with the ones beyond the cap.
    if (pending_.Count() >= kLoadMessageEventsPerLoad || !pending_.Add(text, line)) ++more_;
}

void EventRules::LoadEnded(const LoadOutcome& outcome, int64_t now) {
    inLoad_ = false;
    // A load without messages leaves the last given fingerprint and its time as they were.
    if (pending_.Count() + more_ > 0) GiveLoadMessages(now);
    pending_.Clear();
    // A load that was not taken keeps the task count and the notes below, which belong to the
    // schedule taken before it.
    if (!outcome.taken) return;
    ReportEvent(log_, kEventScheduleLoaded, kEventTextScheduleLoaded, outcome.path, static_cast<int>(outcome.unit),
                outcome.tasks, outcome.fileDigest, outcome.variantDigest);
    // The -1 before the first schedule keeps an empty first one from giving this event; going from
    // 5 tasks to 0 gives it, from 0 to 0 does not.
    if (outcome.tasks == 0 && previousTasks_ > 0) {
        ReportEvent(log_, kEventScheduleEmptied, kEventTextScheduleEmptied, outcome.path, outcome.tasks, previousTasks_);
    }
    previousTasks_ = outcome.tasks;
    // A line tells a task only within its schedule, so old notes could silence a different task
    // that now stands on the same line.
    failed_.Clear();
    endedBadly_.Clear();
    skipped_.Clear();
}

void EventRules::TaskStartFailed(int line, const char* text) {
    if (failed_.Note(line)) ReportEvent(log_, kEventTaskNotStarted, "%s", text);
}

void EventRules::TaskStarted(int line) {
    failed_.Forget(line);
}

void EventRules::TaskEndedBadly(int line, const char* text) {
    if (endedBadly_.Note(line)) ReportEvent(log_, kEventTaskFailed, "%s", text);
}

void EventRules::TaskSkipped(int line, const char* text) {
    if (skipped_.Note(line)) ReportEvent(log_, kEventTaskSkipped, "%s", text);
}

void EventRules::TaskEndedWell(int line) {
    endedBadly_.Forget(line);
    skipped_.Forget(line);
}

void EventRules::Heartbeat(const HeartbeatFacts& facts) {
    const TaskCounts& counts = facts.counts;
    ReportEvent(log_, kEventHeartbeat, kEventTextHeartbeat, facts.path, facts.fileDigest, facts.variantDigest, facts.tasks,
                static_cast<long long>(counts.starts), static_cast<long long>(counts.nonzeroEnds),
                static_cast<long long>(counts.skips), static_cast<long long>(counts.failedStarts));
}

void EventRules::LogFailed(const char* path, const char* reason) {
    if (logFailureGiven_) return;
    logFailureGiven_ = true;
    ReportEvent(log_, kEventLogFailed, kEventTextLogFailed, path, reason);
}

void EventRules::LogStuck(const char* path, const char* oldPath, const char* reason, long limit) {
    if (logStuckGiven_) return;
    logStuckGiven_ = true;
    ReportEvent(log_, kEventLogFull, kEventTextLogFull, path, oldPath, reason, limit);
}

void EventRules::LogRotated() {
    logStuckGiven_ = false;
}

void EventRules::GiveLoadMessages(int64_t now) {
    if (RepeatsTheLastGiven(now)) return;
    for (int i = 0; i < pending_.Count(); ++i) ReportEvent(log_, kEventLoadMessage, "%s", pending_.CStr(i));
    if (more_ > 0) ReportEvent(log_, kEventMoreLoadMessages, kEventTextMoreLoadMessages, more_, SetLogPath(nullptr));
    // Reached only when messages were given: a repetition does not move givenAt_, so a load that
    // fails the same way every minute is still given again once kRepeatedLoadSeconds have passed.
    anyGiven_ = true;
    givenFingerprint_ = fingerprint_;
    givenAt_ = now;
}

// A clock set back counts as time gone by: the messages are given.
bool EventRules::RepeatsTheLastGiven(int64_t now) const {
    return anyGiven_ && fingerprint_ == givenFingerprint_ && now >= givenAt_ &&
           now - givenAt_ < kRepeatedLoadSeconds;
}

bool EventRules::GivenTasks::Note(int line) {
    if (Slot(line) >= 0) return false;
    // A freed slot is used before the list grows, which keeps it no longer than the most tasks
    // noted at one time.
    int free = Slot(kFreeSlot);
    if (free >= 0) {
        lines_.SetValue(free, line);
    } else {
        lines_.Add("", line);  // when memory runs out, the next one is given again
    }
    return true;
}

void EventRules::GivenTasks::Forget(int line) {
    int slot = Slot(line);
    if (slot >= 0) lines_.SetValue(slot, kFreeSlot);
}

int EventRules::GivenTasks::Slot(int line) const {
    for (int i = 0; i < lines_.Count(); ++i) {
        if (lines_.Value(i) == line) return i;
    }
    return -1;
}

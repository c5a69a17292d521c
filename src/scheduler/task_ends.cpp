#include "scheduler/task_ends.h"

#include "foundation/message_sink.h"
#include "scheduler/task_counts.h"
#include "scheduler/task_table.h"
#include "scheduler/worker_events.h"
#include "scheduler/worker_messages.h"

namespace {

bool SameProcess(const StartedProcess& a, const StartedProcess& b) {
    return a.id == b.id && a.startedAt == b.startedAt;
}

// The task whose running process ended; -1 for none.
int TaskOfProcess(const TaskTable& table, const StartedProcess& process) {
    for (int i = 0; i < table.Count(); ++i) {
        if (SameProcess(table.Outcome(i).running, process)) return i;
    }
    return -1;
}

bool EndedBadly(const ProcessEnd& end) {
    return end.statusKnown && (end.bySignal || end.code != 0);
}

void SayEnd(const TaskTable& table, int i, const ProcessEnd& end, MessageSink& sink, WorkerEvents& events) {
    if (EndedBadly(end)) {
        const int code = static_cast<int>(end.code);
        const char* command = table.Commands().CStr(i);
        if (end.bySignal) {
            ReportMessage(sink, MessageKind::kTaskEnd, table.Line(i), kMsgTaskExitSignal, code, command);
        } else {
            ReportMessage(sink, MessageKind::kTaskEnd, table.Line(i), kMsgTaskExitCode, code, command);
        }
    } else if (end.statusKnown) {
        events.TaskEndedWell(table.Line(i));
    }
}

// A process still running when a newer start of its task replaced it is kept aside
// with its command, in a free entry when there is one.
void KeepReplacedStart(TaskTable* table, int i) {
    const uint32_t id = table->Outcome(i).running.id;
    if (id == 0) return;
    TextList& replaced = table->ReplacedStarts();
    const char* command = table->Commands().CStr(i);
    const int32_t value = static_cast<int32_t>(id);
    for (int r = 0; r < replaced.Count(); ++r) {
        if (replaced.Value(r) != 0) continue;
        if (replaced.SetText(r, command)) replaced.SetValue(r, value);
        return;
    }
    replaced.Add(command, value);
}

// The task that a replaced start's process belonged to (the first of its command in
// the schedule now), its entry freed; -1 when the process is none of them, or its
// task left the schedule.
int TaskOfReplacedStart(TaskTable* table, const StartedProcess& process) {
    TextList& replaced = table->ReplacedStarts();
    const int32_t value = static_cast<int32_t>(process.id);
    for (int r = 0; r < replaced.Count(); ++r) {
        if (value == 0 || replaced.Value(r) != value) continue;
        replaced.SetValue(r, 0);
        for (int i = 0; i < table->Count(); ++i) {
            if (table->Commands().At(i).Equals(replaced.CStr(r))) return i;
        }
        return -1;
    }
    return -1;
}

// The end of a replaced start is logged and counted as any other; the task's last
// end stays that of its last start.
bool RecordReplacedEnd(TaskTable* table, const ProcessEnd& end, MessageSink& sink, WorkerEvents& events,
                       TaskCounts* tally) {
    int i = TaskOfReplacedStart(table, end.process);
    if (i < 0) return false;
    if (EndedBadly(end)) {
        ++table->Outcome(i).failedEnds;
        ++tally->nonzeroEnds;
    }
    SayEnd(*table, i, end, sink, events);
    return true;
}

void RecordEnd(TaskTable* table, int i, const ProcessEnd& end, MessageSink& sink, WorkerEvents& events,
               TaskCounts* tally) {
    TaskOutcome& outcome = table->Outcome(i);
    outcome.ended = true;
    outcome.statusKnown = end.statusKnown;
    outcome.bySignal = end.statusKnown && end.bySignal;
    outcome.code = end.statusKnown ? end.code : 0;
    outcome.durationMilliseconds = end.durationMilliseconds;
    outcome.running = StartedProcess{};
    outcome.runningSince = 0;
    outcome.ofEarlierRun = false;
    if (outcome.EndedBadly()) {
        ++outcome.failedEnds;
        ++tally->nonzeroEnds;
    }
    SayEnd(*table, i, end, sink, events);
}

}  // namespace

void NoteStart(TaskTable* table, int i, const StartedProcess& process, int64_t now) {
    KeepReplacedStart(table, i);
    TaskOutcome& outcome = table->Outcome(i);
    outcome.running = process;
    outcome.runningSince = process.id != 0 ? now : 0;
    outcome.ofEarlierRun = false;
    outcome.skipTold = false;
    ++outcome.starts;
}

void NoteFailedStart(TaskTable* table, int i) {
    ++table->Outcome(i).failedStarts;
}

bool TakeTaskEnds(ProcessStarter& starter, WorkerEvents& events, TaskTable* table, MessageSink& sink,
                  TaskCounts* tally) {
    ProcessEnd ends[kEndsPerTake];
    bool recorded = false;
    int taken;
    do {
        taken = starter.TakeEnded(ends, kEndsPerTake);
        for (int e = 0; e < taken; ++e) {
            int i = TaskOfProcess(*table, ends[e].process);
            if (i < 0) {
                recorded = RecordReplacedEnd(table, ends[e], sink, events, tally) || recorded;
                continue;
            }
            RecordEnd(table, i, ends[e], sink, events, tally);
            recorded = true;
        }
    } while (taken == kEndsPerTake);
    return recorded;
}

bool FollowsEarlierRuns(const TaskTable& table) {
    for (int i = 0; i < table.Count(); ++i) {
        if (table.Outcome(i).ofEarlierRun) return true;
    }
    return false;
}

bool SkipsWhileRunning(TaskTable* table, int i, MessageSink& sink) {
    TaskOutcome& outcome = table->Outcome(i);
    if (table->Overlap() != OverlapPolicy::kSkip || !outcome.Running()) return false;
    if (table->Flags(i) & TaskTable::kRunOnce) return false;
    ++outcome.skips;
    if (!outcome.skipTold) {
        outcome.skipTold = true;
        ReportMessage(sink, MessageKind::kTaskSkip, table->Line(i), kMsgTaskSkipped, table->Commands().CStr(i));
    }
    return true;
}

// The worker's record of how each start ends: a start noted with its process, the
// ends the starter saw matched to their tasks, and the starts that overlap=skip
// leaves out while the previous one runs.
#pragma once

#include <cstdint>

#include "platform/process_starter.h"

class MessageSink;
class TaskTable;
class WorkerEvents;
struct TaskCounts;

// Task i started at now (scheduler seconds) as process (id 0: not followed).
void NoteStart(TaskTable* table, int i, const StartedProcess& process, int64_t now);
// Task i could not start.
void NoteFailedStart(TaskTable* table, int i);
// Takes every end the starter saw, records each with the task that started the
// process, and says each failed one; true when an end was recorded. The end of a
// start that a newer start of its task replaced while it ran (overlap=allow) is said
// and counted too, but is not the task's last end. An end that matches no task (its
// task left the schedule) is only taken. Each end other than 0 is also counted in tally.
bool TakeTaskEnds(ProcessStarter& starter, WorkerEvents& events, TaskTable* table, MessageSink& sink,
                  TaskCounts* tally);
// Whether a task's running process is of an earlier run: its end is then looked
// for at every pass, as no wait tells it.
bool FollowsEarlierRuns(const TaskTable& table);
// Under overlap=skip, a periodic task whose previous start still runs is not
// started: true then, with the skip counted and, the first time since the task
// last started, said.
bool SkipsWhileRunning(TaskTable* table, int i, MessageSink& sink);

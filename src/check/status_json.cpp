/*
 * Builds one JSON object in memory from the service manager's answer and the state file, then
 * prints it in one go. Each nested object and the task array are written straight into the same
 * text, so the order of calls is the order of the output, and an inner object must be ended before
 * its outer one gets another member. A failed append is remembered, passed outwards by each nested
 * object, and looked at only at the end.
 */
#include "check/status_json.h"

#include <cstdio>

#include "check/local_time.h"
#include "check/status_facts.h"
#include "check/status_texts.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/json_text.h"
#include "foundation/limits.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "platform/service_registry.h"
#include "scheduler/state_keeper.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_record.h"
#include "scheduler/task_digest.h"

namespace {

// The problems a state file may have, as "problem" names them.
constexpr char kProblemMissing[] = "missing";
constexpr char kProblemUnreadable[] = "unreadable";
constexpr char kProblemMalformed[] = "malformed";

// One object's members, the commas between them written as they come.
class JsonObject {
public:
    // Writes the opening brace at once, so for a nested object the outer Member call must come
    // first, as it does when its result is the constructor's argument.
    explicit JsonObject(Text* out) : out_(out) { kept_ = out_->AppendCStr("{"); }
    // Starts the member: its value follows.
    Text* Member(const char* name) {
        // After a failure no further comma or name is written. The text is still returned, so
        // callers need no check of their own: whatever they append then is discarded with the
        // rest.
        kept_ = kept_ && (first_ || out_->AppendCStr(",")) && AppendJsonName(out_, name);
        first_ = false;
        return out_;
    }
    void String(const char* name, const char* value) { Kept(AppendJsonString(Member(name), value)); }
    void Number(const char* name, int64_t value) { Kept(AppendJsonNumber(Member(name), value)); }
    void Thousandths(const char* name, int64_t value) { Kept(AppendJsonThousandths(Member(name), value)); }
    void Boolean(const char* name, bool value) { Kept(Member(name)->AppendCStr(value ? "true" : "false")); }
    void Null(const char* name) { Kept(Member(name)->AppendCStr("null")); }
    // A time as two members: NAME in ISO 8601 UTC and NAME_epoch in seconds since 1970.
    void Time(const char* name, const char* epochName, int64_t seconds) {
        char iso[kLocalTimeSize];
        String(name, FormatUtcTime(seconds, iso, sizeof iso));
        Number(epochName, seconds);
    }
    // Once false, kept_ stays false: a later append that succeeds cannot hide an earlier one that
    // failed.
    void Kept(bool kept) { kept_ = kept_ && kept; }
    bool End() { return kept_ && out_->AppendCStr("}"); }

private:
    // Not owned, and shared with the objects nested in this one.
    Text* out_;
    bool first_ = true;
    bool kept_ = true;
};

// service_error appears only when the query failed; service_state is then the unknown name,
// whatever state holds.
void AppendService(JsonObject* object, const char* serviceName, bool known, uint32_t state, const char* error) {
    object->String("service", serviceName);
    object->String("service_state", known ? ServiceStateName(state) : kStateNameUnknown);
    if (!known) object->String("service_error", error);
}

// How the last start ended, as the lines show it: null while it runs or when no end
// was recorded. The record holds no end time.
void AppendLastEnd(JsonObject* object, const TaskOutcome& outcome) {
    if (!outcome.ended || outcome.Running()) {
        object->Null("last_end");
        return;
    }
    // Opened inside the outer member: from here to End() nothing may be added to the outer object.
    JsonObject end(object->Member("last_end"));
    end.Boolean("status_known", outcome.statusKnown);
    // One code field serves both ways of ending, and bySignal tells which. A task ended by signal
    // 9 gives exit_code null and signal 9; one that exited with 2 gives exit_code 2 and signal
    // null; with the status unknown both are null.
    if (outcome.statusKnown && !outcome.bySignal) {
        end.Number("exit_code", outcome.code);
    } else {
        end.Null("exit_code");
    }
    if (outcome.statusKnown && outcome.bySignal) {
        end.Number("signal", outcome.code);
    } else {
        end.Null("signal");
    }
    // A negative duration means that none is known; 0 is a real duration and is written.
    if (outcome.durationMilliseconds >= 0) {
        end.Thousandths("duration_seconds", outcome.durationMilliseconds);
    } else {
        end.Null("duration_seconds");
    }
    object->Kept(end.End());
}

// The process of the last start, only while the same process (id and start time) runs.
void AppendRunning(ProcessStarter& starter, JsonObject* object, const TaskOutcome& outcome) {
    // The record alone is not enough, for the process may have ended since it was written; the
    // starter is asked whether it can still be followed.
    if (!outcome.Running() || !starter.Follow(outcome.running)) {
        object->Null("running");
        return;
    }
    JsonObject running(object->Member("running"));
    running.Number("pid", outcome.running.id);
    running.Time("since", "since_epoch", outcome.runningSince);
    object->Kept(running.End());
}

void AppendCounts(JsonObject* object, const TaskOutcome& outcome) {
    object->Number("starts", outcome.starts);
    object->Number("nonzero_ends", outcome.failedEnds);
    object->Number("skips", outcome.skips);
    object->Number("failed_starts", outcome.failedStarts);
}

bool AppendTask(const Platform& platform, Text* out, const StateRecord& record, int i) {
    const StateTask& task = record.Task(i);
    // Any kind that is neither periodic nor boot is taken as kEveryLoad.
    const TaskKind kind = task.kind == kStateKindPeriodic ? TaskKind::kPeriodic
                          : task.kind == kStateKindBoot   ? TaskKind::kBoot
                                                          : TaskKind::kEveryLoad;
    char id[kTaskIdSize];
    // The id is made from kind, interval, delay and command. The task's position and offset stay
    // out of it, so moving a task within the schedule changes its number but not its id.
    TaskId(TaskKey{kind, task.interval, task.delay, record.Command(i)}, id);
    // The kind is a single character; the zero after it makes it a string.
    const char kindText[2] = {task.kind, '\0'};
    JsonObject object(out);
    object.Number("number", i + 1);
    object.String("id", id);
    object.String("kind", kindText);
    object.Number("interval_seconds", task.interval);
    object.Number("delay_seconds", task.delay);
    object.Number("offset_seconds", task.offset);
    object.String("command", record.Command(i));
    object.Boolean("pending", task.pending);
    // lastStart means something only once the task has started. Both members are written as null
    // otherwise, so a reader finds the same names in every task.
    if (task.started) {
        object.Time("last_start", "last_start_epoch", task.lastStart);
    } else {
        object.Null("last_start");
        object.Null("last_start_epoch");
    }
    // A task that is not periodic starts once per load: when it is no longer pending, its recorded
    // nextStart lies behind it and is not shown. A periodic task always shows one.
    const bool spent = task.kind != kStateKindPeriodic && !task.pending;
    if (spent) {
        object.Null("next_start");
        object.Null("next_start_epoch");
    } else {
        object.Time("next_start", "next_start_epoch", task.nextStart);
    }
    object.Number("dropped", task.dropped);
    AppendLastEnd(&object, task.outcome);
    AppendRunning(platform.processes, &object, task.outcome);
    AppendCounts(&object, task.outcome);
    return object.End();
}

// writerRuns false: the process that wrote the state has ended, and no next start is coming.
void AppendSchedule(const Platform& platform, JsonObject* object, const StateRecord& record, bool writerRuns) {
    // The tasks keep their recorded next_start even when writerRuns is false; writer_running is
    // what tells a reader that those starts will not come.
    const StateHeader& header = record.header;
    Text* out = object->Member("schedule");
    JsonObject schedule(out);
    schedule.String("path", record.schedulePath.CStr());
    schedule.Time("loaded", "loaded_epoch", header.loadTime);
    schedule.Number("unit_seconds", header.unit);
    schedule.Number("splay_seconds", header.splay);
    // The variant digest decides for both: without it the file digest is null too.
    if (header.variantDigest[0] != '\0') {
        schedule.String("file_digest", header.fileDigest);
        schedule.String("variant_digest", header.variantDigest);
    } else {
        schedule.Null("file_digest");
        schedule.Null("variant_digest");
    }
    schedule.Number("writer_pid", header.writerId);
    schedule.String("writer_mode", header.serviceMode ? kModeService : kModeConsole);
    schedule.Boolean("writer_running", writerRuns);
    schedule.Boolean("changed_since_load", ScheduleChangedSince(platform, record));
    // The array has no helper of its own, so its brackets and commas are written here. Each task
    // opens its object on the same text, and the loop stops at the first task that cannot be
    // written.
    Text* tasks = schedule.Member("tasks");
    bool kept = tasks->AppendCStr("[");
    for (int i = 0; kept && i < record.Count(); ++i) {
        kept = (i == 0 || tasks->AppendCStr(",")) && AppendTask(platform, tasks, record, i);
    }
    // Hands the array's result to the schedule object, which passes it on through End() to the
    // outermost one.
    schedule.Kept(kept && tasks->AppendCStr("]"));
    object->Kept(schedule.End());
}

// true when the state file was read.
bool AppendState(const Platform& platform, JsonObject* object) {
    Text path;
    if (!BuildStatePath(platform.files, &path)) return false;
    object->String("state_file", path.CStr());
    StateRecord record;
    StateReadResult result = ReadStateFile(platform.files, path.CStr(), &record);
    char text[kErrorTextSize];
    // Each outcome writes state_problem, null when the file was read. The three failures fall out
    // of the switch to the shared null schedule and the false answer.
    switch (result.outcome) {
        case StateOutcome::kRead:
            object->Null("state_problem");
            AppendSchedule(platform, object, record, StateWriterRuns(platform.files, path.CStr()));
            return true;
        case StateOutcome::kMissing:
            object->String("state_problem", kProblemMissing);
            break;
        case StateOutcome::kUnreadable:
            object->String("state_problem", kProblemUnreadable);
            object->String("state_error", SystemErrorText(platform.errors, result.error, text, sizeof text));
            break;
        case StateOutcome::kMalformed:
            object->String("state_problem", kProblemMalformed);
            // A malformed file has no system error to report; the line where reading failed is
            // given instead.
            object->Number("state_line", result.line);
            break;
    }
    object->Null("schedule");
    return false;
}

}  // namespace

int RunStatusJson(const Platform& platform, const char* serviceName) {
    uint32_t state = kServiceNotInstalled;
    uint32_t error = 0;
    // A failed query is no reason to stop: the state file is still read and reported, and the
    // failure shows in service_error and the exit status.
    const bool known = platform.registry.QueryServiceState(serviceName, &state, &error);
    char errorText[kErrorTextSize] = "";
    if (!known) SystemErrorText(platform.errors, error, errorText, sizeof errorText);
    Text out;
    JsonObject object(&out);
    AppendService(&object, serviceName, known, state, errorText);
    const bool stateRead = AppendState(platform, &object);
    // End() must come before the line feed, for it writes the closing brace. Only a complete
    // object is printed, so a reader never gets half of one; otherwise the plain message takes its
    // place.
    if (object.End() && out.AppendCStr("\n")) {
        std::fputs(out.CStr(), ConsoleStream());
    } else {
        std::fputs(kStatusJsonOutOfMemory, ConsoleStream());
    }
    std::fflush(ConsoleStream());
    // The exit status does not depend on whether the JSON could be built.
    return StatusExitOf(known, state, stateRead);
}

// Fuzzes the state file's reader: ParseState of the input, the same input read
// from a file by ReadStateFile, and the resume of a schedule from it at a start.
// Besides the sanitizers' findings it checks, for every input:
//  - a file taken is one the writer could have written: fields within their
//    ranges, kinds and pending words that agree, no line end inside a path or a
//    command; and written again in the writer's format it reads back the same
//    (unless a path or command ends with a CR, which the writer never writes);
//  - a file refused leaves the record empty and names a line of the file (or
//    the one after its last); the lines before that one are no fault of their own;
//  - reading the file gives what parsing its bytes gives;
//  - the resumed schedule's periodic tasks are due within one interval of now
//    (or at their first delay), and the keeper says at most one thing about it.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/control_mask.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/message_sink.h"
#include "fuzz_files.h"
#include "platform/text_encoding.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/state_keeper.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_texts.h"
#include "scheduler/task_table.h"
#include "support/fake_platform.h"
#include "support/test_platform.h"

namespace {

constexpr int64_t kNow = 1797790000;

// The schedule that the seeds' state files were written from, so that the
// fuzzer's variants of them pair with its tasks.
constexpr char kSchedule[] =
    "unit=60\n"
    "+task=1,0,/bin/true tick\n"
    "+task=60,5,/opt/tools/backup.sh --all\n"
    "+task=B,2,/bin/true boot\n"
    "+task=I,1,/bin/true load\n";

void Fail(const char* what, long long detail) {
    std::fprintf(stderr, "state reader: %s: %lld\n", what, detail);
    std::abort();
}

bool HasLineEnd(const char* text) {
    return std::strchr(text, '\n') != nullptr;
}

int LinesOf(const char* text, size_t size) {
    int lines = 0;
    for (size_t i = 0; i < size; ++i) lines += text[i] == '\n';
    return size > 0 && text[size - 1] != '\n' ? lines + 1 : lines;
}

void CheckTask(const StateTask& task, const char* command, int i) {
    bool periodic = task.kind == kStateKindPeriodic;
    if (!periodic && task.kind != kStateKindBoot && task.kind != kStateKindLoad) Fail("unknown kind", i);
    if (periodic && (task.interval < kMinIntervalSeconds || task.interval > kMaxIntervalSeconds)) {
        Fail("periodic interval out of range", task.interval);
    }
    if (!periodic && task.interval != 0) Fail("run-once task with an interval", task.interval);
    if (periodic && task.pending) Fail("pending periodic task", i);
    if (task.delay < kMinDelaySeconds || task.delay > kMaxDelaySeconds) Fail("delay out of range", task.delay);
    if (!task.started && task.lastStart != 0) Fail("a last start without a start", i);
    if (command[0] == '\0' || HasLineEnd(command)) Fail("command empty or with a line end", i);
}

void CheckRecord(const StateRecord& record) {
    const StateHeader& header = record.header;
    if (header.unit < kMinUnitSeconds || header.unit > kMaxUnitSeconds) Fail("unit out of range", header.unit);
    if (record.Count() < 0 || record.Count() > kMaxTasks) Fail("task count out of range", record.Count());
    if (record.schedulePath.Length() == 0 || HasLineEnd(record.schedulePath.CStr())) Fail("schedule path", 0);
    for (int i = 0; i < record.Count(); ++i) CheckTask(record.Task(i), record.Command(i), i);
}

void AppendLine(std::string* text, const char* format, ...) MORVANE_PRINTF(2, 3);

void AppendLine(std::string* text, const char* format, ...) {
    char line[kStateLineSize + 64];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0 || length >= static_cast<int>(sizeof line)) Fail("a line too long to write again", length);
    text->append(line, static_cast<size_t>(length));
}

// The record in the writer's own format.
std::string WriteAgain(const StateRecord& record) {
    const StateHeader& header = record.header;
    std::string text;
    AppendLine(&text, kStateVersionFormat, kStateVersion);
    AppendLine(&text, kStateScheduleFormat, record.schedulePath.CStr());
    AppendLine(&text, kStateStampsFormat, static_cast<unsigned long long>(header.creation),
               static_cast<unsigned long long>(header.lastWrite), static_cast<unsigned long long>(header.size));
    AppendLine(&text, kStateUnitFormat, header.unit);
    AppendLine(&text, kStateLoadedFormat, static_cast<long long>(header.loadTime));
    AppendLine(&text, kStateWriterFormat, static_cast<unsigned long>(header.writerId),
               header.serviceMode ? kStateModeService : kStateModeConsole);
    AppendLine(&text, kStateTasksFormat, record.Count());
    for (int i = 0; i < record.Count(); ++i) {
        const StateTask& task = record.Task(i);
        std::string last = task.started ? std::to_string(task.lastStart) : kStateNever;
        const char* pending = task.kind == kStateKindPeriodic ? kStateNoPending
                              : task.pending                  ? kStatePending
                                                              : kStateDone;
        AppendLine(&text, kStateTaskFormat, task.kind, task.interval, task.delay, pending, last.c_str(),
                   static_cast<long long>(task.nextStart), record.Command(i));
    }
    text += kStateEndLine;
    return text;
}

bool SameTask(const StateTask& a, const StateTask& b) {
    return a.kind == b.kind && a.interval == b.interval && a.delay == b.delay && a.pending == b.pending &&
           a.started == b.started && a.lastStart == b.lastStart && a.nextStart == b.nextStart;
}

bool EndsWithCarriageReturn(const char* text) {
    size_t length = std::strlen(text);
    return length > 0 && text[length - 1] == '\r';
}

// A path or command ending with a CR reads as one line end of CR LF less when
// written again; the writer never writes one (a schedule's values hold no control
// character), so such a record is not written again.
bool WrittenAsTheWriterWould(const StateRecord& record) {
    if (EndsWithCarriageReturn(record.schedulePath.CStr())) return false;
    for (int i = 0; i < record.Count(); ++i) {
        if (EndsWithCarriageReturn(record.Command(i))) return false;
    }
    return true;
}

void CheckReadsBackTheSame(const StateRecord& record) {
    if (!WrittenAsTheWriterWould(record)) return;
    std::string again = WriteAgain(record);
    StateRecord reread;
    int line = ParseState(again.data(), static_cast<int>(again.size()), &reread);
    if (line != 0) Fail("the record written again is refused at line", line);
    const StateHeader& a = record.header;
    const StateHeader& b = reread.header;
    if (a.creation != b.creation || a.lastWrite != b.lastWrite || a.size != b.size || a.unit != b.unit ||
        a.loadTime != b.loadTime || a.writerId != b.writerId || a.serviceMode != b.serviceMode) {
        Fail("the header read back differs", 0);
    }
    if (std::strcmp(record.schedulePath.CStr(), reread.schedulePath.CStr()) != 0) Fail("the path differs", 0);
    if (reread.Count() != record.Count()) Fail("the task count read back differs", reread.Count());
    for (int i = 0; i < record.Count(); ++i) {
        if (!SameTask(record.Task(i), reread.Task(i)) || std::strcmp(record.Command(i), reread.Command(i)) != 0) {
            Fail("a task read back differs", i);
        }
    }
}

// Line n at fault: the n - 1 lines before it are either a whole file or a file
// cut short after its last good line.
void CheckRefusal(const char* text, size_t size, const StateRecord& record, int line) {
    if (record.Count() != 0 || record.schedulePath.Length() != 0) Fail("a refused file left a record", line);
    if (line < 1 || line > LinesOf(text, size) + 1) Fail("the line at fault is not in the file", line);
    size_t before = 0;
    for (int n = 1; n < line; ++n) {
        const void* end = std::memchr(text + before, '\n', size - before);
        if (!end) Fail("a line before the fault has no line end", n);
        before = static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
    }
    StateRecord prefix;
    int prefixLine = ParseState(text, static_cast<int>(before), &prefix);
    if (prefixLine != 0 && prefixLine != line) Fail("the lines before the fault are refused at line", prefixLine);
}

void CheckFileRead(const TestRun& run, const uint8_t* data, size_t size, int parsedLine) {
    std::string path = WriteFuzzFile("read.state", data, size);
    StateRecord record;
    StateReadResult result = ReadStateFile(run.platform.files, path.c_str(), &record);
    StateOutcome expected = parsedLine == 0 ? StateOutcome::kRead : StateOutcome::kMalformed;
    if (result.outcome != expected) Fail("reading the file differs from parsing its bytes", static_cast<int>(result.outcome));
    if (parsedLine != 0 && result.line != parsedLine) Fail("reading the file names another line", result.line);
}

class SilentSink : public MessageSink {
public:
    void Receive(const Message&) override {}
};

class CountingSink : public MessageSink {
public:
    void Receive(const Message& message) override {
        ++count;
        if (message.kind != MessageKind::kStateRead) Fail("the resume said something not about reading", 0);
    }
    int count = 0;
};

void CheckResume(const TestRun& run, const uint8_t* data, size_t size, int parsedLine) {
    WriteFuzzFile("morvane.state", data, size);
    static const std::string schedule = WriteFuzzFile("morvane.ini", kSchedule, sizeof kSchedule - 1);
    SilentSink tableSink;
    TaskTable table(tableSink, run.platform, run.clock);
    if (!table.Prepare(schedule.c_str(), false)) Fail("the fixed schedule did not load", 0);
    CountingSink sink;
    StateKeeper keeper(sink, run.run);
    keeper.ResumePrepared(&table, 0);  // a file that another process holds is given up at once
    table.TakePrepared();
    if (sink.count != (parsedLine == 0 ? 0 : 1)) Fail("messages of the resume", sink.count);
    int64_t now = run.clock.Seconds();
    for (int i = 0; i < table.Count(); ++i) {
        if (table.Flags(i) & TaskTable::kRunOnce) continue;
        int64_t interval = table.Commands().Value(i);
        int64_t latest = now + (interval > table.Delay(i) ? interval : table.Delay(i));
        if (table.NextRun(i) <= now - interval || table.NextRun(i) > latest) Fail("a resumed task's next run", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetLogPath("/dev/null");
    // What the program's entry tells once, from the text encoding the fake hands over: the system's.
    SetTextsHoldUtf8Controls(SystemTextEncoding().TextsAreUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakePlatform fake;
    fake.executablePath = FuzzExecutablePath();
    fake.now = kNow;
    fake.fileTimes[FuzzExecutablePath() + ".ini"] = FileTimes{1, 1, 1, sizeof kSchedule - 1};
    // The schedule's clock starts here.
    const TestRun run(fake.Interfaces());

    const char* text = reinterpret_cast<const char*>(data);
    StateRecord record;
    int line = ParseState(text, static_cast<int>(size), &record);
    if (line == 0) {
        CheckRecord(record);
        CheckReadsBackTheSame(record);
    } else {
        CheckRefusal(text, size, record, line);
    }
    CheckFileRead(run, data, size, line);
    CheckResume(run, data, size, line);
    return 0;
}

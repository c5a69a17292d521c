// Fuzzes the task table built from a file's entries, and the worker running
// it through the fake platform (simulated time, no real process). Besides the
// sanitizers' findings it checks the table's own rules for every file: at most
// 1024 tasks, a unit of 1 to 86400 seconds, intervals, delays and the splay within
// a week, each offset within the splay, run-once tasks with interval 0, flags only
// of the run-once and has-run bits; and that the worker starts only the table's
// commands, each task at most once a pass, across a reload.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "foundation/control_mask.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/log_sink.h"
#include "fuzz_files.h"
#include "platform/text_encoding.h"
#include "scheduler/task_table.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/test_platform.h"

namespace {
constexpr int64_t kWeek = 604800;
constexpr int kPasses = 4;
constexpr int kReloadAfterPass = 2;

void Fail(const char* what, long long detail) {
    std::fprintf(stderr, "task table: %s: %lld\n", what, detail);
    std::abort();
}

void CheckTable(TaskTable& table, int64_t loadTime, bool reload) {
    if (table.Count() < 0 || table.Count() > kMaxTasks) Fail("task count out of range", table.Count());
    if (table.Unit() < 1 || table.Unit() > 86400) Fail("unit out of range", table.Unit());
    if (table.Splay() < 0 || table.Splay() > kWeek) Fail("splay out of range", table.Splay());
    for (int i = 0; i < table.Count(); ++i) {
        int32_t interval = table.Commands().Value(i);
        int32_t flags = table.Flags(i);
        int32_t offset = table.Offset(i);
        if (offset < 0 || (offset > 0 && offset >= table.Splay())) Fail("offset outside the splay", offset);
        int64_t delay = table.NextRun(i) - offset - loadTime;
        if (interval < 0 || interval > kWeek) Fail("interval out of range", interval);
        if (flags != TaskTable::kPeriodic && flags != TaskTable::kPending && !(reload && flags == TaskTable::kSpent)) {
            Fail("flags of a fresh load", flags);
        }
        if ((interval == 0) != (flags != 0)) Fail("run-once tasks and interval 0 do not coincide", flags);
        if (delay < 0 || delay > kWeek) Fail("delay out of range", delay);
        if (table.Commands().At(i).Length() >= kValueSize) Fail("command longer than a value", i);
    }
}

std::set<std::string> CommandsOf(TaskTable& table) {
    std::set<std::string> commands;
    for (int i = 0; i < table.Count(); ++i) commands.insert(table.Commands().CStr(i));
    return commands;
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
    TestRun run(fake.Interfaces());
    const std::string& path = WriteFuzzInput(data, size);
    fake.fileTimes[path] = FileTimes{1, 1, 1};

    bool reload = size % 2 == 1;
    LogSink sink(run.platform);
    TaskTable table(sink, run.platform, run.clock);
    if (!table.Load(path.c_str(), reload)) {
        // Only a file that is no text file is refused once it opened.
        if (!IsNoTextFile(data, size)) Fail("an existing text file was not loaded", 0);
        return 0;
    }
    CheckTable(table, table.LoadTime(), reload);
    std::set<std::string> commands = CommandsOf(table);

    // The worker: a pass, a sleep, ...; the file changes after the second pass.
    int passes = 0;
    size_t startedBefore = 0;
    fake.onSleep = [&](uint32_t) {
        ++passes;
        if (fake.started.size() - startedBefore > static_cast<size_t>(table.Count())) {
            Fail("more starts in one pass than tasks", static_cast<long long>(fake.started.size() - startedBefore));
        }
        startedBefore = fake.started.size();
        if (passes == kReloadAfterPass) fake.fileTimes[path] = FileTimes{2, 2, 2};
        if (passes == kPasses) run.stop.Request();
    };
    RunWorker(WorkerRun{run.platform, run.stop, NoWorkerStatus()});
    if (passes != kPasses) Fail("the worker did not run its passes", passes);
    for (const std::string& started : fake.started) {
        if (!commands.count(started)) Fail("a started command is not one of the table's", 0);
    }
    return 0;
}

// Fault injection: every platform call of a load and of a pass is made to fail
// in turn through the fake platform, and so are the log file, the configuration
// file and the allocations the code checks. For each fault: no crash, no leak
// (the sanitizer build checks at exit), the message the system owes, and the
// previous schedule kept where a reload fails.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base_path.h"
#include "foundation/log.h"
#include "foundation/log_sink.h"
#include "host/service_runtime.h"
#include "scheduler/task_table.h"
#include "scheduler/worker.h"
#include "support/allocation_faults.h"
#include "helpers/digests.h"
#include "support/fake_platform.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {

constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kFileNotFound = 2;
const char kAccessDeniedText[] = "Access is denied.";
// The fake's text for code 2 as the log shows it: without its line break.
const char kNotFoundLogged[] = "The system cannot find the file specified.";
const char kOutOfMemory[] = "Task list load error : out of memory\n";

class FaultInjection : public ::testing::Test {
protected:
    // One fault's run on the fake: its schedule clock and stop, and the service
    // runtime the worker reports to. The runtime's records go to the service manager,
    // the fake, as they do when the program runs as the service.
    struct FaultRun {
        explicit FaultRun(FakePlatform& fake)
            : test(fake.Interfaces()), runtime(test.platform), reporting(runtime, fake) {}
        WorkerRun Worker() { return WorkerRun{test.platform, test.stop, runtime.WorkerReports()}; }

        TestRun test;
        ServiceRuntime runtime;
        ServiceRuntime::Reporting reporting;
    };

    FaultInjection() {
        executable_ = dir_.File("morvane.exe");
        ini_ = dir_.File("morvane.ini");
        fake_.executablePath = executable_;
        fake_.entryNames[executable_] = "morvane.exe";
        run_ = std::make_unique<FaultRun>(fake_);
    }

    // Every fault starts from a healthy platform, and a run and a service runtime of its own.
    void Heal() {
        run_.reset();
        fake_ = FakePlatform();
        fake_.executablePath = executable_;
        fake_.entryNames[executable_] = "morvane.exe";
        SetLogPath(log_.Path().c_str());
        std::remove(log_.Path().c_str());
        run_ = std::make_unique<FaultRun>(fake_);
    }

    std::string Command(const std::string& name) const { return dir_.File(name); }

    // The schedule the load faults read: a relative command, an absolute one and
    // one that only this computer runs.
    std::string Schedule() const {
        return "unit=1\n+task=1,0,job.exe\n+task=1,0," + Command("abs.exe") +
               "\n#if defined(TESTBOX)\n+task=1,0," + Command("host.exe") + "\n#endif\n";
    }
    std::string PreviousSchedule() const { return "unit=5\n+task=1,0," + Command("old.exe") + "\n"; }

    std::vector<std::string> CommandNames(const TaskTable& table) const {
        std::vector<std::string> names;
        std::string prefix = dir_.Path() + PathSeparator();
        for (int i = 0; i < table.Count(); ++i) {
            std::string command = table.Commands().CStr(i);
            names.push_back(command.compare(0, prefix.size(), prefix) == 0 ? command.substr(prefix.size()) : command);
        }
        return names;
    }

    TempDir dir_;
    FakePlatform fake_;
    const Platform platform_ = fake_.Interfaces();
    std::unique_ptr<FaultRun> run_;
    ScopedLog log_;
    LogSink sink_{platform_};
    std::string executable_;
    std::string ini_;
};

struct LoadFault {
    const char* name;
    std::function<void(FakePlatform&)> inject;
    const char* path;  // the file loaded: null for the schedule, else a name in the directory
    bool loads;
    std::vector<std::string> commands;  // the table afterwards
    std::string log;
};

// Each fault hits a reload over a loaded schedule, so a failed reload shows whether the old one stayed.
TEST_F(FaultInjection, LoadKeepsGoingOrKeepsThePreviousSchedule) {
    const std::vector<LoadFault> cases = {
        {"no fault", nullptr, nullptr, true, {"job.exe", "abs.exe", "host.exe"}, ""},
        {"configuration file missing", nullptr, "missing.ini", false, {"old.exe"},
         "File open error : " + dir_.File("missing.ini") + "\n"},
        {"computer name", [](FakePlatform& f) { f.Fail(FakeCall::ComputerName, kAccessDenied); }, nullptr, true,
         {"job.exe", "abs.exe"}, ""},
        {"executable path", [](FakePlatform& f) { f.Fail(FakeCall::ExecutablePath, kAccessDenied); }, nullptr, true,
         {"abs.exe", "host.exe"}, "Cannot get module path. Please set fullpath-name : [1,0,job.exe]\n"},
        {"directory entry name", [](FakePlatform& f) { f.Fail(FakeCall::DirectoryEntryName, kAccessDenied); },
         nullptr, true, {"job.exe", "abs.exe", "host.exe"}, ""},
    };
    WriteFile(ini_, Schedule());
    WriteFile(dir_.File("previous.ini"), PreviousSchedule());
    for (const LoadFault& c : cases) {
        SCOPED_TRACE(c.name);
        Heal();
        TaskTable table(sink_, run_->test.platform, run_->test.clock);
        ASSERT_TRUE(table.Load(dir_.File("previous.ini").c_str(), false));
        std::remove(log_.Path().c_str());
        if (c.inject) c.inject(fake_);
        std::string path = c.path ? dir_.File(c.path) : ini_;
        EXPECT_EQ(table.Load(path.c_str(), true), c.loads);
        EXPECT_EQ(CommandNames(table), c.commands);
        EXPECT_EQ(table.Unit(), c.loads ? 1 : 5);
        EXPECT_EQ(log_.Text(), c.log);
    }
}

// A log that cannot be opened drops its messages; loading and passing go on as before.
TEST_F(FaultInjection, LogFileThatCannotBeOpenedDropsMessagesOnly) {
    Heal();
    std::string unreachable = dir_.File("no-such-directory") + PathSeparator() + "morvane.log";
    SetLogPath(unreachable.c_str());
    fake_.Fail(FakeCall::ExecutablePath, kAccessDenied);
    fake_.Fail(FakeCall::StartProcess, kAccessDenied);
    WriteFile(ini_, Schedule());
    TaskTable table(sink_, run_->test.platform, run_->test.clock);
    ASSERT_TRUE(table.Load(ini_.c_str(), false));
    EXPECT_EQ(CommandNames(table), (std::vector<std::string>{"abs.exe", "host.exe"}));

    // The worker itself finds no configuration without the executable's path, and says so to nobody.
    fake_.Heal(FakeCall::ExecutablePath);
    fake_.fileTimes[ini_] = FileTimes{1, 1, 1};
    int passes = 0;
    fake_.onSleep = [&](uint32_t) {
        if (++passes == 2) run_->test.stop.Request();
    };
    RunWorker(run_->Worker());
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(fake_.Calls(FakeCall::StartProcess), 6);
    EXPECT_FALSE(FileExists(unreachable));
}

struct PassFault {
    const char* name;
    std::function<void(FakePlatform&)> inject;       // before the worker starts
    std::function<void()> afterFirst;                 // during the sleep after the first pass
    int passes;                                        // passes run (of three)
    int starts;
    std::string log;
    std::vector<std::string> events;  // first and second string of each error event
    std::vector<int64_t> waits;       // asked for by the worker, in milliseconds
    int unit = 1;
};

TEST_F(FaultInjection, PassSaysWhatFailedAndKeepsTheSchedule) {
    const std::string abs = Command("abs.exe");
    const std::string executeError = "Execute error : file [" + abs + "] : [" + kAccessDeniedText + "]\n";
    // Events other than the machinery's (two strings) as "[ID] text".
    const std::string loaded = "[100] Schedule loaded : file [" + ini_ + "] unit [1] tasks [1]" +
                               DigestsPart("unit=1\n+task=1,0," + abs + "\n", VariantDigestOf(1, {{"P", "1", "0", abs}}));
    const std::string failedOnce = "[200] " + executeError.substr(0, executeError.size() - 1);
    const std::string openError = "File open error : " + ini_ + "\n";
    const std::function<void()> removeFile = [this] {
        std::remove(ini_.c_str());
        fake_.fileTimes[ini_] = FileTimes{2, 2, 2};
    };
    const std::vector<int64_t> secondly = {1000, 1000, 1000};
    const std::vector<PassFault> cases = {
        {"no fault", nullptr, nullptr, 3, 3, "", {loaded}, secondly},
        {"process creation", [](FakePlatform& f) { f.Fail(FakeCall::StartProcess, kAccessDenied); }, nullptr, 3, 0,
         executeError + executeError + executeError, {loaded, failedOnce}, secondly},
        {"file times at start-up", [](FakePlatform& f) { f.Fail(FakeCall::ReadFileTimes, kFileNotFound); },
         nullptr, 0, 0, std::string("ini file check error : [") + kNotFoundLogged + " : " + ini_ + "]\n", {loaded}, {}},
        {"file times during the passes", nullptr,
         [this] { fake_.Fail(FakeCall::ReadFileTimes, kAccessDenied); }, 3, 3, "", {loaded}, secondly},
        // tried at the second pass and again a second (an eighth of the unit, at least a second) later
        {"reload of a file that cannot be opened", nullptr, removeFile, 3, 3, openError + openError,
         {loaded, "[101] File open error : " + ini_}, secondly},
        // at unit 12 the retry (12 / 8 seconds, rounded up) comes before the task's next start
        {"reload of a file that cannot be opened, at unit 12", nullptr, removeFile, 3, 2, openError + openError,
         {"[100] Schedule loaded : file [" + ini_ + "] unit [12] tasks [1]" +
              DigestsPart("unit=12\n+task=1,0," + abs + "\n", VariantDigestOf(12, {{"P", "12", "0", abs}})),
          "[101] File open error : " + ini_},
         {12000, 2000, 2000}, 12},
        {"status report", [](FakePlatform& f) { f.Fail(FakeCall::SendServiceStatus, kAccessDenied); }, nullptr, 0,
         0, "", {"Morvane error: 5", "SetServiceStatus"}, {}},
        {"status report and then the event log",
         [](FakePlatform& f) {
             f.Fail(FakeCall::SendServiceStatus, kAccessDenied);
             f.Fail(FakeCall::WriteErrorEvent, kAccessDenied);
         },
         nullptr, 0, 0, "", {}, {}},
        // Never a "default.ini" of the current directory: the program does not start.
        {"executable path", [](FakePlatform& f) { f.Fail(FakeCall::ExecutablePath, kAccessDenied); }, nullptr, 0, 0,
         "", {}, {}},
    };
    for (const PassFault& c : cases) {
        SCOPED_TRACE(c.name);
        Heal();
        WriteFile(ini_, "unit=" + std::to_string(c.unit) + "\n+task=1,0," + abs + "\n");
        fake_.fileTimes[ini_] = FileTimes{1, 1, 1};
        if (c.inject) c.inject(fake_);
        int passes = 0;
        fake_.onSleep = [&](uint32_t) {
            if (++passes == 3) run_->test.stop.Request();
            if (passes == 1 && c.afterFirst) c.afterFirst();
        };
        RunWorker(run_->Worker());
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(fake_.waits, c.waits);
        EXPECT_EQ(static_cast<int>(fake_.started.size()), c.starts);
        EXPECT_EQ(log_.Text(), c.log);
        std::vector<std::string> events;
        for (const FakeEvent& event : fake_.events) {
            EXPECT_EQ(event.source, "Morvane");
            if (event.id != 0) {
                events.push_back("[" + std::to_string(event.id) + "] " + event.text);
                continue;
            }
            events.push_back(event.first);
            events.push_back(event.second);
        }
        EXPECT_EQ(events, c.events);
    }
}

// The allocations a load checks fail one after another. Whichever fails, the
// reload either gives the whole new schedule or reports that memory ran out
// and keeps the previous schedule.
TEST_F(FaultInjection, AllocationFailureDuringReloadKeepsPreviousSchedule) {
    WriteFile(ini_, Schedule());
    WriteFile(dir_.File("previous.ini"), PreviousSchedule());
    int allocations = 0;
    {
        Heal();
        TaskTable table(sink_, run_->test.platform, run_->test.clock);
        ASSERT_TRUE(table.Load(dir_.File("previous.ini").c_str(), false));
        AllocationFaults count(0);
        ASSERT_TRUE(table.Load(ini_.c_str(), true));
        allocations = count.Checked();
    }
    ASSERT_GT(allocations, 0);
    for (int failAt = 1; failAt <= allocations; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(allocations));
        Heal();
        TaskTable table(sink_, run_->test.platform, run_->test.clock);
        ASSERT_TRUE(table.Load(dir_.File("previous.ini").c_str(), false));
        bool loaded;
        {
            AllocationFaults faults(failAt);
            loaded = table.Load(ini_.c_str(), true);
        }
        if (loaded) {
            EXPECT_EQ(CommandNames(table), (std::vector<std::string>{"job.exe", "abs.exe", "host.exe"}));
            EXPECT_EQ(log_.Text(), "");
        } else {
            EXPECT_EQ(CommandNames(table), std::vector<std::string>{"old.exe"});
            EXPECT_EQ(table.Unit(), 5);
            EXPECT_EQ(log_.Text(), kOutOfMemory);
        }
    }
}

}  // namespace

// How each start ends, in simulated time: the fake's children end when a test says
// so, and the worker records each end with its task, says the failed ones, skips
// the starts that overlap=skip leaves out, and writes it all to the state file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "scheduler/state_reader.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/test_files.h"

namespace {

constexpr int64_t kStart = 1797790000;

// The fake, noting when each command started; no wait lasts longer than a second,
// so that the passes come every second at least.
class OutcomePlatform : public FakePlatform {
public:
    std::vector<std::pair<int64_t, std::string>> starts;
    // The stop of the run under way; null between runs.
    StopRequest* stop = nullptr;

    bool StartProcess(char* commandLine, uint32_t* error) override {
        if (!FakePlatform::StartProcess(commandLine, error)) return false;
        starts.emplace_back(now - kStart, commandLine);
        return true;
    }
    // A worker that never takes the ends would be woken for them again and again
    // without the clock moving: the run ends there, and the test shows the fault.
    WakeReason Wait(int64_t milliseconds) override {
        const int64_t before = now;
        WakeReason woke = FakePlatform::Wait(milliseconds < 1000 ? milliseconds : 1000);
        wakesInPlace_ = now == before ? wakesInPlace_ + 1 : 0;
        if (wakesInPlace_ <= kMostWakesInPlace) return woke;
        if (stop) stop->Request();
        return WakeReason::kStopped;
    }

private:
    static constexpr int kMostWakesInPlace = 1000;
    int wakesInPlace_ = 0;
};

class TaskOutcomeTest : public ::testing::Test {
protected:
    TaskOutcomeTest() : platform_(fake_.Interfaces()) {
        fake_.executablePath = dir_.File("morvane.exe");
        fake_.now = kStart;
        ini_ = dir_.File("morvane.ini");
        state_ = dir_.File("morvane.state");
    }

    void WriteIni(const std::string& content, uint64_t stamp = 1) {
        WriteFile(ini_, content);
        fake_.fileTimes[ini_] = FileTimes{stamp, stamp, stamp, content.size()};
    }
    std::string Command(const std::string& name) const { return dir_.File(name); }

    // Runs the worker, a run with its own stop, until `seconds` after the start;
    // at(second) is called once the clock reaches each second (after the sleep that
    // reached it).
    void Run(int64_t seconds, std::function<void(int64_t)> at = nullptr) {
        StopRequest stop(platform_.clock);
        fake_.stop = &stop;
        int64_t told = 0;
        int passes = 0;
        fake_.onSleep = [&](uint32_t) {
            const int64_t elapsed = fake_.now - kStart;
            while (at && told < elapsed && told < seconds) at(++told);
            if (elapsed >= seconds || ++passes > 10000) stop.Request();
        };
        RunWorker(WorkerRun{platform_, stop, NoWorkerStatus()});
        fake_.onSleep = nullptr;
        fake_.stop = nullptr;
    }

    std::vector<int64_t> StartsOf(const std::string& name) const {
        std::vector<int64_t> times;
        for (const auto& start : fake_.starts) {
            if (start.second == Command(name)) times.push_back(start.first);
        }
        return times;
    }
    int Events(uint32_t id) const {
        int count = 0;
        for (const FakeEvent& event : fake_.events) count += event.id == id ? 1 : 0;
        return count;
    }
    static int Occurrences(const std::string& text, const std::string& piece) {
        int count = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
        return count;
    }
    std::string WrittenState() { return fake_.replacedFiles[state_]; }
    void Written(StateRecord* record) {
        const std::string text = WrittenState();
        ASSERT_EQ(ParseState(text.data(), static_cast<int>(text.size()), record), 0) << text;
    }
    // A state file of version 2 as an earlier run wrote it, its one task's lines given.
    void WriteState(const std::string& taskLines) {
        WriteFile(state_, "morvane state 2\nschedule " + ini_ + "\nstamps 1 1 1\nunit 1\nloaded " +
                              std::to_string(kStart - 1000) + "\nwriter 7 service\ntasks 1\n" + taskLines + "end\n");
    }

    TempDir dir_;
    OutcomePlatform fake_;
    const Platform platform_;
    ScopedLog log_;
    std::string ini_;
    std::string state_;
};

// The end of each start, recorded with its task: its code or signal, said in the
// log and as event 201 when it is not 0; its duration; its handle closed.
TEST_F(TaskOutcomeTest, EachEndIsRecordedWithItsCodeSignalAndDuration) {
    struct Case {
        const char* name;
        FakeChildPlan plan;
        std::string logged;  // the line of the end, "" for none
        std::string ended;   // the state file's line of the end
        int events;
    };
    const std::string job = Command("job");
    const std::vector<Case> cases = {
        {"exit 0", {2500, 0, false}, "", "ended exit 0 2500\n", 0},
        {"exit 3", {2500, 3, false}, "Task exit code : [3] : in command [" + job + "]\n", "ended exit 3 2500\n", 1},
        {"exit -1", {1000, -1, false}, "Task exit code : [-1] : in command [" + job + "]\n", "ended exit -1 1000\n", 1},
        {"signal 9", {4000, 9, true}, "Task exit signal : [9] : in command [" + job + "]\n", "ended signal 9 4000\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.now = kStart;
        fake_.children.clear();
        fake_.events.clear();
        fake_.replacedFiles.clear();
        fake_.childPlans[job] = c.plan;
        WriteIni("unit=1\n+task=60,0,job\n");
        Run(10);
        ASSERT_EQ(fake_.children.size(), 1u);
        EXPECT_EQ(fake_.FollowedCount(), 0);
        EXPECT_EQ(fake_.ClosedHandles(), 1);
        const std::string log = log_.Text();
        EXPECT_EQ(Occurrences(log, "Task exit"), c.logged.empty() ? 0 : 1) << log;
        if (!c.logged.empty()) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        EXPECT_EQ(Events(201), c.events);
        const std::string state = WrittenState();
        EXPECT_NE(state.find("morvane state 2\n"), std::string::npos) << state;
        EXPECT_NE(state.find(c.ended), std::string::npos) << state;
        EXPECT_EQ(state.find("running "), std::string::npos) << state;
        EXPECT_NE(state.find(c.events ? "counts 1 1 0 0\n" : "counts 1 0 0 0\n"), std::string::npos) << state;
        std::filesystem::remove(log_.Path());
    }
}

// While a start runs, the state names its process and when it started; the
// process's end clears it.
TEST_F(TaskOutcomeTest, RunningProcessIsInTheStateUntilItEnds) {
    const std::string job = Command("job");
    WriteIni("unit=1\n+task=60,2,job\n");
    std::string whileRunning;
    Run(8, [&](int64_t second) {
        if (second == 4) whileRunning = WrittenState();
        if (second == 6) fake_.EndChild(fake_.children.at(0).process.id, 0);
    });
    EXPECT_NE(whileRunning.find("running 7001 100000 " + std::to_string(kStart + 2) + "\n"), std::string::npos)
        << whileRunning;
    const std::string after = WrittenState();
    EXPECT_EQ(after.find("running "), std::string::npos) << after;
    EXPECT_NE(after.find("ended exit 0 4000\n"), std::string::npos) << after;
}

// morvane.prom follows the start to its end as the state file does: running while
// it runs, then its exit code, duration and count, written by the pass that saw the
// end alone (no start is due until second 62).
TEST_F(TaskOutcomeTest, TheMetricsFileIsWrittenByThePassThatSawTheEnd) {
    const std::string job = Command("job");
    const std::string prom = dir_.File("morvane.prom");
    WriteIni("unit=1\n+task=60,2,job\n");
    std::string whileRunning;
    Run(8, [&](int64_t second) {
        if (second == 4) whileRunning = fake_.replacedMetrics[prom];
        if (second == 6) fake_.EndChild(fake_.children.at(0).process.id, 3);
    });
    auto sample = [](const std::string& text, const std::string& name) {
        const size_t at = text.find("\n" + name + "{");
        if (at == std::string::npos) return std::string("none");
        const size_t value = text.find("} ", at) + 2;
        return text.substr(value, text.find('\n', value) - value);
    };
    EXPECT_EQ(sample(whileRunning, "morvane_task_running"), "1") << whileRunning;
    EXPECT_EQ(sample(whileRunning, "morvane_task_last_exit_code"), "none") << whileRunning;
    EXPECT_EQ(sample(whileRunning, "morvane_task_starts_total"), "1") << whileRunning;
    const std::string after = fake_.replacedMetrics[prom];
    EXPECT_EQ(sample(after, "morvane_task_running"), "0") << after;
    EXPECT_EQ(sample(after, "morvane_task_last_exit_code"), "3") << after;
    EXPECT_EQ(sample(after, "morvane_task_last_duration_seconds"), "4.000") << after;
    EXPECT_EQ(sample(after, "morvane_task_nonzero_ends_total"), "1") << after;
    EXPECT_EQ(fake_.children.size(), 1u);
}

// Event 201 is given once per task until that task ends with 0 or the schedule is
// loaded again; every failed end is logged.
TEST_F(TaskOutcomeTest, FailedEndGivesOneEventUntilTheTaskEndsWellOrAReload) {
    const std::string job = Command("job");
    fake_.childPlans[job] = {500, 3, false};
    WriteIni("unit=1\n+task=2,0,job\n");
    Run(20, [&](int64_t second) {
        if (second == 7) fake_.childPlans[job] = {500, 0, false};  // the start at 8 ends well
        if (second == 9) fake_.childPlans[job] = {500, 3, false};
        if (second == 14) WriteIni("unit=1\n+task=2,0,job\n// saved again\n", 2);
    });
    EXPECT_EQ(StartsOf("job").size(), 10u);
    EXPECT_EQ(Occurrences(log_.Text(), "Task exit code : [3]"), 9) << log_.Text();
    // At 0 (ends 0..6 failed), at 10 after the end with 0 at 8, after the reload at 14.
    EXPECT_EQ(Events(201), 3);
    // The counts began again at the reload; the last end is kept with the task's place.
    StateRecord record;
    Written(&record);
    ASSERT_EQ(record.Count(), 1);
    EXPECT_GE(record.Task(0).outcome.starts, 1);
    EXPECT_LE(record.Task(0).outcome.starts, 3);
    EXPECT_EQ(record.Task(0).outcome.failedEnds, record.Task(0).outcome.starts);
    EXPECT_EQ(record.Task(0).outcome.code, 3);
}

// Under overlap=skip a task of 1 unit whose start runs 2.5 units starts every
// third unit: the starts between are skipped, counted, and the first skip since
// each start is logged; under allow (the default) every start is made.
TEST_F(TaskOutcomeTest, OverlapSkipLeavesOutTheStartsWhileThePreviousRuns) {
    const std::string job = Command("job");
    fake_.childPlans[job] = {2500, 0, false};
    WriteIni("unit=1\noverlap=skip\n+task=1,0,job\n");
    Run(12);
    EXPECT_EQ(StartsOf("job"), (std::vector<int64_t>{0, 3, 6, 9}));
    const std::string skipped = "Task still running : start skipped : in command [" + job + "]\n";
    EXPECT_EQ(Occurrences(log_.Text(), skipped), 4) << log_.Text();
    StateRecord record;
    Written(&record);
    ASSERT_EQ(record.Count(), 1);
    EXPECT_EQ(record.Task(0).outcome.starts, 4);
    EXPECT_EQ(record.Task(0).outcome.skips, 8);

    for (const char* allow : {"unit=1\noverlap=allow\n+task=1,0,job\n", "unit=1\n+task=1,0,job\n"}) {
        SCOPED_TRACE(allow);
        std::filesystem::remove(log_.Path());
        fake_.now = kStart;
        fake_.starts.clear();
        WriteIni(allow);
        Run(6);
        EXPECT_EQ(StartsOf("job"), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(log_.Text().find("Task still running"), std::string::npos) << log_.Text();
    }
}

// Under overlap=allow a start that runs longer than the interval is replaced as the
// task's running one by the next start: its end is still logged and counted, so a
// task that always fails is never shown as one that never failed. Starts at 0..11,
// each ending with 3 after 2.5 s: those of 0..8 have ended by the last pass, at 11.
TEST_F(TaskOutcomeTest, UnderOverlapAllowTheEndOfAReplacedStartIsLoggedAndCounted) {
    const std::string job = Command("job");
    fake_.childPlans[job] = {2500, 3, false};
    WriteIni("unit=1\n+task=1,0,job\n");
    Run(12);
    EXPECT_EQ(StartsOf("job").size(), 12u);
    EXPECT_EQ(Occurrences(log_.Text(), "Task exit code : [3] : in command [" + job + "]\n"), 9) << log_.Text();
    EXPECT_EQ(Events(201), 1);
    StateRecord record;
    Written(&record);
    ASSERT_EQ(record.Count(), 1);
    EXPECT_EQ(record.Task(0).outcome.starts, 12);
    EXPECT_EQ(record.Task(0).outcome.failedEnds, 9);
    EXPECT_TRUE(record.Task(0).outcome.Running());
}

// A start that runs on: one log line and one event 202 for all the skips; event
// 202 comes again only once the task has ended with 0. Run-once tasks are never skipped.
TEST_F(TaskOutcomeTest, SkipIsLoggedOncePerStartAndGivesOneEventUntilAnEndWith0) {
    const std::string job = Command("job");
    const std::string once = Command("once");
    WriteIni("unit=1\noverlap=skip\n+task=2,0,job\n+task=I,0,once\n");
    Run(30, [&](int64_t second) {
        if (second == 10) {
            fake_.EndChild(fake_.RunningChild(job)->process.id, 1);  // a failed end re-arms nothing
        }
        if (second == 16) fake_.EndChild(fake_.RunningChild(job)->process.id, 0);
        if (second == 20) WriteIni("unit=1\noverlap=skip\n+task=2,0,job\n+task=I,0,once\n// again\n", 2);
    });
    EXPECT_EQ(StartsOf("job"), (std::vector<int64_t>{0, 10, 16}));
    // The I task starts at the load and after the reload, its first start still running.
    EXPECT_EQ(StartsOf("once").size(), 2u);
    EXPECT_EQ(Occurrences(log_.Text(), "Task still running"), 3) << log_.Text();
    EXPECT_EQ(Events(202), 2);  // at 2, and at 18 after the end with 0
}

// After a restart, a process that the state names as running counts as running
// while the same process (id and start time) runs: overlap=skip holds across the
// restart, and its end, of a status not known, is recorded. Another process of
// that id is none of the task's: the task starts at once.
TEST_F(TaskOutcomeTest, ARunningProcessOfTheStateResumesOnlyWhenItsIdAndStartTimeMatch) {
    const std::string job = Command("job");
    const std::string remembered = "task P 10 0 - " + std::to_string(kStart - 5) + " " + std::to_string(kStart) + " " +
                                   job + "\nrunning 555 4444 " + std::to_string(kStart - 5) + "\n";
    struct Case {
        const char* name;
        StartedProcess elsewhere;
        std::vector<int64_t> starts;
        int skipsLogged;
    };
    const std::vector<Case> cases = {
        {"same id and start time", {555, 4444}, {10}, 1},
        {"same id, another start time", {555, 4445}, {0, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.now = kStart;
        fake_.starts.clear();
        fake_.children.clear();
        fake_.runningElsewhere = {c.elsewhere};
        fake_.childPlans[job] = {2000, 0, false};  // this run's starts end soon
        WriteState(remembered);
        WriteIni("unit=1\noverlap=skip\n+task=10,0,job\n");
        std::string whileRunning;
        Run(12, [&](int64_t second) {
            if (second == 3) whileRunning = WrittenState();
            if (second == 5) fake_.EndChild(555, 0);
        });
        EXPECT_EQ(StartsOf("job"), c.starts);
        EXPECT_EQ(Occurrences(log_.Text(), "Task still running"), c.skipsLogged) << log_.Text();
        if (c.skipsLogged) {
            EXPECT_NE(whileRunning.find("running 555 4444 " + std::to_string(kStart - 5) + "\n"), std::string::npos)
                << whileRunning;
            EXPECT_EQ(fake_.ClosedHandles(), 1);
        }
        std::filesystem::remove(log_.Path());
        std::filesystem::remove(state_);
    }
}

// The heartbeat counts what became of the starts in its hour: the ends other than 0,
// a signal's among them, and the starts that overlap=skip left out. fail every 700 s
// (0..3500: six starts, each ending with 3), kill every 1100 s (0..3300: four, each
// ended by a signal), long every 1000 s, running 1500 s (starts at 0 and 2000, skips
// at 1000 and 3000).
TEST_F(TaskOutcomeTest, HeartbeatCountsTheFailedEndsAndTheSkipsOfItsHour) {
    fake_.childPlans[Command("fail")] = {500, 3, false};
    fake_.childPlans[Command("kill")] = {1000, 9, true};
    fake_.childPlans[Command("long")] = {1500 * 1000, 0, false};
    WriteIni("unit=1\nheartbeat=1\noverlap=skip\n+task=700,0,fail\n+task=1100,0,kill\n+task=1000,0,long\n");
    Run(3700);
    std::vector<std::string> beats;
    for (const FakeEvent& event : fake_.events) {
        if (event.id == 110) beats.push_back(event.text);
    }
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_NE(beats[0].find("] tasks [3] starts [12] ends other than 0 [10] skips [2] failed starts [0]"),
              std::string::npos)
        << beats[0];
}

// A process that the state names as running, but that ended while no run watched
// it, ended in a way no one can learn now: the state and status say so ("ended
// unknown"), and the end remembered from the start before it does not stand in for
// it. While the process still runs, the earlier end stays as the last one known.
TEST_F(TaskOutcomeTest, ARememberedProcessThatEndedUnwatchedEndsUnknownNotAsTheStartBefore) {
    const std::string job = Command("job");
    const std::string remembered = "task P 10 0 - " + std::to_string(kStart - 5) + " " + std::to_string(kStart + 5) +
                                   " " + job + "\nended exit 7 2\nrunning 555 4444 " + std::to_string(kStart - 5) + "\n";
    struct Case {
        const char* name;
        std::vector<StartedProcess> elsewhere;
        std::string ended;
        bool running;
    };
    const std::vector<Case> cases = {
        {"ended while no run watched it", {}, "ended unknown 0 -1\n", false},
        {"still running", {{555, 4444}}, "ended exit 7 2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.now = kStart;
        fake_.replacedFiles.clear();
        fake_.runningElsewhere = c.elsewhere;
        WriteState(remembered);
        WriteIni("unit=1\n+task=10,0,job\n");
        Run(2);
        EXPECT_TRUE(StartsOf("job").empty());
        const std::string state = WrittenState();
        EXPECT_NE(state.find(c.ended), std::string::npos) << state;
        EXPECT_EQ(state.find("running 555 4444 ") != std::string::npos, c.running) << state;
        std::filesystem::remove(state_);
    }
}

}  // namespace

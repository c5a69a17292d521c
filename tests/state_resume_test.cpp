// The worker and its state file in simulated time: where each task resumes after a
// restart, when the file is written, and what a file that cannot be read or written
// costs. The fake platform supplies the clock and the starts; the schedules are
// real files, the state file a real file to read and a fake's memory to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "platform/error_codes.h"
#include "scheduler/state_reader.h"
#include "scheduler/task_splay.h"
#include "scheduler/state_texts.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/test_files.h"

namespace {

constexpr int64_t kStart = 1797790000;

struct Start {
    int64_t time;  // seconds after kStart
    std::string name;
};

// The fake, noting when each command started, and refusing to open a state file when told.
class ResumePlatform : public FakePlatform {
public:
    std::vector<Start> starts;
    uint32_t stateOpenError = 0;
    int stateOpenRefusals = -1;  // how many opens of the state file fail with stateOpenError; negative: all
    int stateOpens = 0;

    bool StartProcess(char* commandLine, uint32_t* error) override {
        if (!FakePlatform::StartProcess(commandLine, error)) return false;
        starts.push_back({now - kStart, commandLine});
        return true;
    }
    FILE* OpenReadFile(const char* path, uint32_t* error) override {
        std::string name = path;
        bool state = name.size() > 6 && name.compare(name.size() - 6, 6, ".state") == 0;
        if (state) ++stateOpens;
        if (state && stateOpenError && stateOpenRefusals != 0) {
            if (stateOpenRefusals > 0) --stateOpenRefusals;
            SetError(error, stateOpenError);
            return nullptr;
        }
        return FakePlatform::OpenReadFile(path, error);
    }
    // The worker waits until something is due; here no wait is longer than one pass
    // of passMilliseconds, so that the fixture's passes come at a fixed cadence.
    int64_t passMilliseconds = 1000;
    WakeReason Wait(int64_t milliseconds) override {
        return FakePlatform::Wait(milliseconds < passMilliseconds ? milliseconds : passMilliseconds);
    }
};

class StateResumeTest : public ::testing::Test {
protected:
    StateResumeTest() : platform_(fake_.Interfaces()) {
        fake_.executablePath = dir_.File("morvane.exe");
        fake_.now = kStart;
        ini_ = dir_.File("morvane.ini");
        state_ = dir_.File("morvane.state");
    }

    void WriteIni(const std::string& content, uint64_t stamp = 1) {
        WriteFile(ini_, content);
        fake_.fileTimes[ini_] = FileTimes{stamp, stamp, stamp, content.size()};
    }

    // A state file as an earlier run wrote it; times in seconds after kStart. A
    // splay (seconds) other than 0 gets its line after the unit.
    void WriteState(int unit, const std::vector<std::string>& tasks, int splay = 0) {
        std::string splayLine = splay ? "\nsplay " + std::to_string(splay) : "";
        std::string text = "morvane state 1\nschedule " + ini_ + "\nstamps 1 1 1\nunit " + std::to_string(unit) +
                           splayLine + "\nloaded " + std::to_string(kStart - 100000) + "\nwriter 7 service\ntasks " +
                           std::to_string(tasks.size()) + "\n";
        for (const std::string& task : tasks) text += task + "\n";
        WriteFile(state_, text + "end\n");
    }
    std::string Periodic(int interval, int delay, int64_t last, int64_t next, const std::string& name) const {
        return "task P " + std::to_string(interval) + " " + std::to_string(delay) + " - " +
               std::to_string(kStart + last) + " " + std::to_string(kStart + next) + " " + dir_.File(name);
    }

    // Runs the worker for `passes` passes of passSeconds each, a run with its own
    // stop; beforePass(n) runs in the sleep before pass n (counted from 0).
    void Run(int passes, uint32_t passSeconds, std::function<void(int)> beforePass = nullptr) {
        StopRequest stop(platform_.clock);
        int done = 0;
        fake_.passMilliseconds = static_cast<int64_t>(passSeconds) * 1000;
        fake_.onSleep = [&](uint32_t seconds) {
            if (seconds != passSeconds) return;
            if (++done == passes) {
                stop.Request();
            } else if (beforePass) {
                beforePass(done);
            }
        };
        RunWorker(WorkerRun{platform_, stop, NoWorkerStatus()});
        fake_.onSleep = nullptr;
    }

    // Each case of a table begins at kStart, no start noted and no state written yet,
    // and ends with its log removed.
    void BeginCase() {
        fake_.starts.clear();
        fake_.replacedFiles.clear();
        fake_.now = kStart;
    }
    void EndCase() { std::filesystem::remove(log_.Path()); }

    std::vector<int64_t> StartsOf(const std::string& name) const {
        std::vector<int64_t> times;
        for (const Start& start : fake_.starts) {
            if (start.name == dir_.File(name)) times.push_back(start.time);
        }
        return times;
    }

    // The state file as last written, read back.
    void Written(StateRecord* record) {
        const std::string& text = fake_.replacedFiles[state_];
        ASSERT_EQ(ParseState(text.data(), static_cast<int>(text.size()), record), 0) << text;
    }

    TempDir dir_;
    ResumePlatform fake_;
    const Platform platform_;
    ScopedLog log_;
    std::string ini_;
    std::string state_;
};

// unit=1, one pass a second: a task of 10 s with a first delay of 5 s, remembered
// by an earlier run in many ways. Each case runs 20 passes, at 0 to 19 s.
// The starts a remembered place missed while the program was stopped count as
// dropped, added to those the state file remembers.
TEST_F(StateResumeTest, PeriodicTaskResumesItsRememberedPlace) {
    struct Case {
        const char* name;
        int unit;
        std::vector<std::string> remembered;
        std::vector<int64_t> starts;
        int64_t dropped;
    };
    const std::vector<Case> cases = {
        {"no state file", 0, {}, {5, 15}, 0},
        {"not yet due", 1, {Periodic(10, 5, -6, 4, "job")}, {4, 14}, 0},
        {"due: starts at once and keeps its rhythm", 1, {Periodic(10, 5, -13, -3, "job")}, {0, 7, 17}, 0},
        {"far past: starts once, not once per interval missed", 1, {Periodic(10, 5, -1013, -1003, "job")},
         {0, 7, 17}, 100},
        {"far past after starts dropped before", 1, {Periodic(10, 5, -1013, -1003, "job") + "\ndropped 7"},
         {0, 7, 17}, 107},
        {"remembered further than one interval ahead", 1, {Periodic(10, 5, -1, 500, "job")}, {10}, 0},
        {"exactly one interval ahead", 1, {Periodic(10, 5, -1, 10, "job")}, {10}, 0},
        {"changed delay", 1, {Periodic(10, 6, -6, 4, "job")}, {5, 15}, 0},
        {"changed interval", 1, {Periodic(20, 5, -6, 4, "job")}, {5, 15}, 0},
        {"changed command", 1, {Periodic(10, 5, -1013, -1003, "other") + "\ndropped 7"}, {5, 15}, 0},
        {"changed unit, same seconds", 2, {Periodic(10, 5, -6, 4, "job")}, {5, 15}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        std::filesystem::remove(state_);
        if (c.unit) WriteState(c.unit, c.remembered);
        WriteIni("unit=1\n+task=10,5,job\n");
        Run(20, 1);
        EXPECT_EQ(StartsOf("job"), c.starts);
        StateRecord record;
        Written(&record);
        ASSERT_EQ(record.Count(), 1);
        EXPECT_EQ(record.Task(0).dropped, c.dropped);
        EndCase();
    }
}

// A schedule with a splay resumes only from a state of the same splay: a changed
// splay, or a state without one, restarts the task, which then waits its delay and
// its offset, on a computer whose offset for it is not 0.
TEST_F(StateResumeTest, PeriodicTaskResumesOnlyUnderTheSameSplay) {
    const std::string command = dir_.File("job");
    const TaskKey job{TaskKind::kPeriodic, 10, 5, command.c_str()};
    for (int i = 0; SplayOffset(fake_.computerName.c_str(), job, 4) == 0; ++i) {
        fake_.computerName = "HOST" + std::to_string(i);
    }
    const int64_t offset = SplayOffset(fake_.computerName.c_str(), job, 4);
    const std::vector<int64_t> restarted = {5 + offset, 15 + offset};
    struct Case {
        const char* name;
        std::string ini;
        int splay;  // of the state
        std::vector<int64_t> starts;
    };
    const std::vector<Case> cases = {
        {"the same splay", "unit=1\nsplay=4\n+task=10,5,job\n", 4, {4, 14}},
        {"another splay", "unit=1\nsplay=4\n+task=10,5,job\n", 5, restarted},
        {"a state without a splay", "unit=1\nsplay=4\n+task=10,5,job\n", 0, restarted},
        {"a state with a splay, a schedule without", "unit=1\n+task=10,5,job\n", 4, {5, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        WriteState(1, {Periodic(10, 5, -6, 4, "job")}, c.splay);
        WriteIni(c.ini);
        Run(20, 1);
        EXPECT_EQ(StartsOf("job"), c.starts);
        EndCase();
    }
}

// A first load that a pass makes (a writer held the file through the start) resumes
// the remembered places too: the job keeps its place at 4 s, not 5 s after that load.
TEST_F(StateResumeTest, AFirstLoadMadeByAPassResumesToo) {
    WriteState(1, {Periodic(10, 5, -6, 4, "job")});
    WriteIni("unit=1\n+task=10,5,job\n");
    fake_.writer = WriterState::kHeld;
    Run(20, 1, [&](int n) {
        if (n == 3) fake_.writer = WriterState::kNone;
    });
    EXPECT_EQ(StartsOf("job"), (std::vector<int64_t>{4, 14}));
}

// Duplicates pair up in order; B and I tasks start as after any start of the service.
TEST_F(StateResumeTest, DuplicatesPairInOrderAndRunOnceTasksAreNotCarriedOver) {
    WriteState(1, {Periodic(10, 5, -8, 2, "job"), Periodic(10, 5, -6, 4, "job"),
                   "task B 0 1 done " + std::to_string(kStart - 50) + " " + std::to_string(kStart - 50) + " " +
                       dir_.File("boot"),
                   "task I 0 2 done " + std::to_string(kStart - 40) + " " + std::to_string(kStart - 40) + " " +
                       dir_.File("load")});
    WriteIni("unit=1\n+task=10,5,job\n+task=10,5,job\n+task=10,5,job\n+task=B,1,boot\n+task=I,2,load\n");
    Run(16, 1);
    std::vector<int64_t> jobs = StartsOf("job");
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (std::vector<int64_t>{2, 4, 5, 12, 14, 15}));
    EXPECT_EQ(StartsOf("boot"), std::vector<int64_t>{1});
    EXPECT_EQ(StartsOf("load"), std::vector<int64_t>{2});
}

// The state names the writer and the load, and a resumed task keeps its last start
// until it starts again.
TEST_F(StateResumeTest, WrittenStateNamesTheWriterAndKeepsAResumedTasksLastStart) {
    fake_.processId = 31337;
    WriteState(1, {Periodic(10, 5, -6, 4, "job")});
    WriteIni("unit=1\n+task=10,5,job\n+task=B,0,boot\n");
    Run(3, 1);
    StateRecord record;
    Written(&record);
    EXPECT_EQ(record.schedulePath.CStr(), ini_);
    EXPECT_EQ(record.header.writerId, 31337u);
    EXPECT_TRUE(record.header.serviceMode);
    EXPECT_EQ(record.header.unit, 1);
    EXPECT_EQ(record.header.loadTime, kStart);
    EXPECT_EQ(record.header.size, fake_.fileTimes[ini_].size);
    ASSERT_EQ(record.Count(), 2);
    EXPECT_EQ(record.Task(0).lastStart, kStart - 6);
    EXPECT_EQ(record.Task(0).nextStart, kStart + 4);
    EXPECT_FALSE(record.Task(1).pending);
    EXPECT_EQ(record.Task(1).lastStart, kStart);

}

// A reload keeps the last start of a B task that ran before it: the state shows it done, when.
TEST_F(StateResumeTest, BTaskThatRanKeepsItsLastStartAcrossAReload) {
    WriteIni("unit=16\n+task=B,0,boot\n");  // a pass every 2 s, the settle 1 s
    Run(6, 2, [&](int n) {
        if (n == 3) fake_.fileTimes[ini_].lastWrite = 2;
    });
    EXPECT_EQ(StartsOf("boot"), std::vector<int64_t>{0});
    StateRecord record;
    Written(&record);
    ASSERT_EQ(record.Count(), 1);
    EXPECT_FALSE(record.Task(0).pending);
    EXPECT_TRUE(record.Task(0).started);
    EXPECT_EQ(record.Task(0).lastStart, kStart);
    EXPECT_GT(record.header.loadTime, kStart);
}

// A restart resumes from what the run before it wrote, not from an older file.
TEST_F(StateResumeTest, RestartResumesFromTheStateTheRunBeforeWrote) {
    fake_.replaceOnDisk = true;
    WriteState(1, {Periodic(10, 5, -6, 4, "job")});
    WriteIni("unit=1\n+task=10,5,job\n");
    Run(6, 1);  // passes at 0 to 5 s: the job starts at 4
    Run(3, 1);  // passes at 6 to 8 s
    EXPECT_EQ(StartsOf("job"), std::vector<int64_t>{4});
    StateRecord record;
    Written(&record);
    ASSERT_EQ(record.Count(), 1);
    EXPECT_EQ(record.Task(0).lastStart, kStart + 4);
    EXPECT_EQ(record.Task(0).nextStart, kStart + 14);
    EXPECT_EQ(record.header.loadTime, kStart + 6);
}

// Written after the load and after each pass that started something, never else:
// not after a pass whose one start failed, and the run goes on. The job starts at
// 1, 4 and 7 s, "missing" at 2 and 9 s.
TEST_F(StateResumeTest, WrittenAfterTheLoadAndAfterAPassThatStartedATaskOnly) {
    struct Case {
        const char* name;
        int passes;
        int failStartBeforePass;  // -1: none fails
        std::vector<int> writes;  // before passes 1 to passes - 1
        std::vector<int64_t> missingStarts;
    };
    const std::vector<Case> cases = {
        {"every start made", 10, -1, {1, 2, 3, 3, 4, 4, 4, 5, 5}, {2, 9}},
        // After passes 0 (load), 1 (job), 2 (missing failed).
        {"the start at 2 s fails", 4, 2, {1, 2, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        WriteIni("unit=1\n+task=3,1,job\n+task=7,2,missing\n");
        const int writesBefore = fake_.Calls(FakeCall::ReplaceFile);
        std::vector<int> writes;
        int pass = 0;
        Run(c.passes, 1, [&](int n) {
            writes.push_back(fake_.Calls(FakeCall::ReplaceFile) - writesBefore);
            pass = n;
            if (n == c.failStartBeforePass) fake_.Fail(FakeCall::StartProcess, 2, 1);
        });
        EXPECT_EQ(pass, c.passes - 1);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(StartsOf("missing"), c.missingStarts);
        EndCase();
    }
}

// A file that cannot be written is reported once for each load; the schedule runs on.
TEST_F(StateResumeTest, WriteFailureIsReportedOncePerLoadAndTheScheduleRunsOn) {
    fake_.Fail(FakeCall::ReplaceFile, 5);
    WriteIni("unit=16\n+task=1,0,job\n");  // a pass every 2 s, the settle 1 s
    Run(20, 2, [&](int n) {
        if (n == 10) fake_.fileTimes[ini_].lastWrite = 2;
    });
    EXPECT_GE(StartsOf("job").size(), 3u);  // at 0, 16 and 32 s, whatever the reload does
    const std::string message = "State file write error : file [" + state_ + "] : [Access is denied.]\n";
    EXPECT_EQ(log_.Text(), message + message);
}

// Another process (a virus scanner, a backup tool) holds the state file open without
// sharing it. At the start the file is read again for a short while (here, on a clock
// of whole seconds: once, a second later); a hold that lasts longer, or any other
// refusal, gives it up with one line. The remembered job is due at 4 s; given up, it
// counts its first delay from the load (5 s).
TEST_F(StateResumeTest, StateFileHeldAtTheStartIsReadAgainForAShortWhile) {
    struct Case {
        const char* name;
        uint32_t openError;
        int refusals;
        int opens;
        std::vector<int64_t> starts;
        std::string log;
    };
    const std::string held = "The process cannot access the file because it is being used by another process.";
    const std::vector<Case> cases = {
        {"held for one read: resumed", kFakeSharingViolation, 1, 2, {4, 14}, ""},
        {"locked for one read: resumed", kFakeLockViolation, 1, 2, {4, 14}, ""},
        {"held past the short while: given up", kFakeSharingViolation, -1, 2, {5, 15},
         "State file read error : file [" + state_ + "] : [" + held + "]\n"},
        {"access denied: given up at once", 5, 1, 1, {5, 15},
         "State file read error : file [" + state_ + "] : [Access is denied.]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        WriteState(1, {Periodic(10, 5, -6, 4, "job")});
        WriteIni("unit=1\n+task=10,5,job\n");
        fake_.stateOpenError = c.openError;
        fake_.stateOpenRefusals = c.refusals;
        fake_.stateOpens = 0;
        Run(20, 1);
        EXPECT_EQ(fake_.stateOpens, c.opens);
        EXPECT_EQ(StartsOf("job"), c.starts);
        EXPECT_EQ(log_.Text(), c.log);
        EndCase();
    }
}

// A write that another process's hold refuses (the temporary file, or the rename over
// the held file) is made again at the next pass, until one succeeds; other refusals
// wait for the next start, as before. Either way the log says it once for the load,
// and a write that succeeds later says nothing. The job starts at 5 and 15 s.
TEST_F(StateResumeTest, WriteThatAHoldRefusesIsMadeAgainAtTheNextPass) {
    struct Case {
        const char* name;
        uint32_t code;
        int refusals;
        std::vector<int> writes;  // before passes 1 to 9
        std::string reason;
    };
    const std::string held = "The process cannot access the file because it is being used by another process.";
    const std::vector<Case> cases = {
        {"held for the load's write and the next: the pass at 1 s writes", kFakeSharingViolation, 2,
         {2, 3, 3, 3, 3, 4, 4, 4, 4}, held},
        {"held for four writes", kFakeSharingViolation, 4, {2, 3, 4, 5, 5, 6, 6, 6, 6}, held},
        {"access denied: not before the next start", 5, 1, {1, 1, 1, 1, 1, 2, 2, 2, 2}, "Access is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        std::filesystem::remove(state_);
        WriteIni("unit=1\n+task=10,5,job\n");
        int before = fake_.Calls(FakeCall::ReplaceFile);
        fake_.Fail(FakeCall::ReplaceFile, c.code, c.refusals);
        std::vector<int> writes;
        Run(10, 1, [&](int) { writes.push_back(fake_.Calls(FakeCall::ReplaceFile) - before); });
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(StartsOf("job"), (std::vector<int64_t>{5}));
        EXPECT_EQ(log_.Text(), "State file write error : file [" + state_ + "] : [" + c.reason + "]\n");
        StateRecord record;
        Written(&record);
        ASSERT_EQ(record.Count(), 1);
        EXPECT_EQ(record.Task(0).lastStart, kStart + 5);
        fake_.Heal(FakeCall::ReplaceFile);
        EndCase();
    }
}

// The metrics file is written with the state file, by the process that writes it:
// after the load and after each pass that started a task, the task's last start the
// state file's; a process that does not hold the lock writes neither.
TEST_F(StateResumeTest, TheMetricsFileIsWrittenWithTheStateFile) {
    const std::string metrics = dir_.File("morvane.prom");
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "the lock held by another process" : "the lock taken");
        BeginCase();
        fake_.replacedMetrics.clear();
        fake_.lockHeld[state_ + ".lock"] = held;
        WriteIni("unit=1\n+task=3,1,job\n");
        const int statesBefore = fake_.Calls(FakeCall::ReplaceFile);
        const int metricsBefore = fake_.metricsWrites;
        std::vector<int> states;
        std::vector<int> metricsWrites;
        Run(6, 1, [&](int) {
            states.push_back(fake_.Calls(FakeCall::ReplaceFile) - statesBefore);
            metricsWrites.push_back(fake_.metricsWrites - metricsBefore);
        });
        EXPECT_EQ(metricsWrites, states);
        const std::vector<int> expected = held ? std::vector<int>{0, 0, 0, 0, 0} : std::vector<int>{1, 2, 2, 2, 3};
        EXPECT_EQ(states, expected);
        if (!held) {
            const std::string& text = fake_.replacedMetrics[metrics];
            EXPECT_NE(text.find("\nmorvane_tasks 1\n"), std::string::npos) << text;
            EXPECT_NE(text.find(",line=\"2\"} " + std::to_string(kStart + 4) + "\n"), std::string::npos) << text;
            StateRecord record;
            Written(&record);
            EXPECT_EQ(record.Task(0).lastStart, kStart + 4);
        } else {
            EXPECT_TRUE(fake_.replacedMetrics.empty());
        }
        fake_.lockHeld[state_ + ".lock"] = false;
        EndCase();
    }
}

// One process of a directory writes its state file: the holder of the lock beside
// it. Another resumes from the file all the same, says once that it does not write
// it, and writes from its first write after the holder has ended. Where no lock
// can be had, the file is written as without one.
TEST_F(StateResumeTest, OnlyTheHolderOfTheLockWritesTheState) {
    const std::string lock = state_ + ".lock";
    const std::string held = "State file kept by another process : file [" + state_ +
                             "] : this process does not write it while that one runs\n";
    struct Case {
        const char* name;
        bool heldAtStart;
        int holderEndsBeforePass;  // 0: never
        bool lockFails;
        std::vector<int> writes;  // ReplaceFile calls before passes 1 to 5
        std::string log;
    };
    const std::vector<Case> cases = {
        {"taken", false, 0, false, {1, 2, 3, 4, 5}, ""},
        {"held all along", true, 0, false, {0, 0, 0, 0, 0}, held},
        {"the holder ends", true, 3, false, {0, 0, 1, 2, 3}, held},
        {"no lock to be had", false, 0, true, {1, 2, 3, 4, 5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        fake_.Heal(FakeCall::ReplaceFile);
        fake_.Heal(FakeCall::TakeLock);
        fake_.lockHeld[lock] = c.heldAtStart;
        if (c.lockFails) fake_.Fail(FakeCall::TakeLock, 38);
        const int writesBefore = fake_.Calls(FakeCall::ReplaceFile);
        // Remembered: the job's next start at 2 s, brought back to one interval,
        // 1 s, rather than at its first delay of 5.
        WriteState(1, {Periodic(1, 5, -1, 2, "job")});
        WriteIni("unit=1\n+task=1,5,job\n");
        std::vector<int> writes;
        Run(6, 1, [&](int n) {
            writes.push_back(fake_.Calls(FakeCall::ReplaceFile) - writesBefore);
            if (n + 1 == c.holderEndsBeforePass) fake_.lockHeld[lock] = false;
        });
        EXPECT_EQ(StartsOf("job"), (std::vector<int64_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(log_.Text(), c.log);
        if (!c.heldAtStart || c.holderEndsBeforePass) {
            StateRecord written;
            Written(&written);
            EXPECT_EQ(written.Count(), 1);
        }
        EndCase();
    }
}

// A state file that is missing says nothing; one that cannot be read or is
// malformed is reported once and ignored: the schedule counts from the load, and
// the file is replaced at the next write.
TEST_F(StateResumeTest, StateFileThatCannotBeUsedIsReportedOnceAndIgnored) {
    // A file that would resume the job at 1 s, with lines of a later writer, each of
    // the longest a reader takes, past the size of any file a writer makes: the
    // limit holds 1032 such lines, and the 8 short ones before them push the
    // 1032nd later line past it.
    std::string tooLarge = "morvane state 1\nschedule x\nstamps 1 1 1\nunit 1\nloaded 1\nwriter 1 service\ntasks 1\n" +
                           Periodic(10, 5, -9, 1, "job") + "\n";
    std::string later = "later " + std::string(kStateLineSize - 7, 'x') + "\n";
    for (int i = 0; i < 1040; ++i) tooLarge += later;
    tooLarge += "end\n";
    struct Case {
        const char* name;
        bool present;
        std::string state;
        uint32_t openError;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"missing", false, "", 0, ""},
        {"malformed", true, "morvane state 1\nschedule x\nunit 1\n", 0,
         "State file format error : file [" + state_ + "] : line [3] : ignored\n"},
        {"cut short", true, "morvane state 1\nschedule x\nstamps 1 1 1\nunit 1\nloaded 1\nwriter 1 service\ntasks 1\n", 0,
         "State file format error : file [" + state_ + "] : line [8] : ignored\n"},
        {"unreadable", true, "", 5, "State file read error : file [" + state_ + "] : [Access is denied.]\n"},
        {"larger than any a writer makes", true, tooLarge, 0,
         "State file format error : file [" + state_ + "] : line [1040] : ignored\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginCase();
        std::filesystem::remove(state_);
        if (c.present) WriteFile(state_, c.state);
        fake_.stateOpenError = c.openError;
        WriteIni("unit=1\n+task=10,5,job\n");
        Run(12, 1);
        EXPECT_EQ(StartsOf("job"), std::vector<int64_t>{5});
        EXPECT_EQ(log_.Text(), c.log);
        StateRecord written;
        Written(&written);
        EXPECT_EQ(written.Count(), 1);
        EndCase();
    }
}

}  // namespace

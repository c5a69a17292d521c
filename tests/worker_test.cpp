// The worker loop in simulated time: the fake platform supplies the clock, the
// sleeps, the file stamps and the process starts; the configuration files are real.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/limits.h"
#include "foundation/log.h"
#include "host/service_runtime.h"
#include "platform/error_codes.h"
#include "platform/path_rules.h"
#include "scheduler/file_stamp.h"
#include "scheduler/launch_command.h"
#include "scheduler/worker.h"
#include "scheduler/worker_messages.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"

namespace {

constexpr int64_t kStart = 1000000;
constexpr uint32_t kFileNotFound = 2;
// An absolute command of this build's paths.
const std::string kAbsoluteCommandStart = SystemPathStyle() == PathStyle::kWindows ? "C:\\" : "/";
const char kNotFoundText[] = "The system cannot find the file specified.";

// The fake, also noting each code whose system text is asked for.
class WorkerPlatform : public FakePlatform {
public:
    std::vector<uint32_t> textsAsked;

    bool ErrorText(uint32_t code, char* buffer, int size) override {
        textsAsked.push_back(code);
        return FakePlatform::ErrorText(code, buffer, size);
    }
};

// One pass of the worker: when it ran (seconds after the start) and what it started.
struct Pass {
    int64_t time;
    std::vector<std::string> started;
};

class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() : scoped_(fake_) {
        fake_.executablePath = dir_.File("worker-under-test.exe");
        fake_.now = kStart;
        ini_ = dir_.File("worker-under-test.ini");
        ClearStop();
        ResetServiceRuntime();
    }
    ~WorkerTest() override { ClearStop(); }

    void WriteIni(const std::string& content, uint64_t stamp = 1) {
        WriteFile(ini_, content);
        fake_.fileTimes[ini_] = FileTimes{stamp, stamp, stamp};
    }
    void SaveIni(uint64_t stamp) { fake_.fileTimes[ini_].lastWrite = stamp; }

    std::string Command(const std::string& name) const { return dir_.File(name); }

    // Runs the worker for `passes` passes; beforePass(t) runs during the sleep
    // that ends at t, the time of the next pass (seconds after the start). Only
    // sleeps of passSeconds_ end a pass: the others wait for a changed file to settle.
    std::vector<Pass> Run(int passes, std::function<void(int64_t)> beforePass = nullptr) {
        std::vector<Pass> record;
        size_t seen = 0;
        fake_.onSleep = [&](uint32_t seconds) {
            if (seconds != passSeconds_) return;
            Pass pass{fake_.now - seconds - kStart, {}};
            for (; seen < fake_.started.size(); ++seen) pass.started.push_back(NameOf(fake_.started[seen]));
            record.push_back(pass);
            if (static_cast<int>(record.size()) == passes) {
                RequestStop();
            } else if (beforePass) {
                beforePass(fake_.now - kStart);
            }
        };
        RunWorker(0, nullptr);
        fake_.onSleep = nullptr;
        return record;
    }

    // The commands of this directory by their bare names; others as they are.
    std::string NameOf(const std::string& command) const {
        std::string prefix = dir_.Path() + PathSeparator();
        return command.compare(0, prefix.size(), prefix) == 0 ? command.substr(prefix.size()) : command;
    }

    std::string ExecuteError(const std::string& name, const std::string& text) const {
        return "Execute error : file [" + Command(name) + "] : [" + text + "]\n";
    }

    TempDir dir_;
    WorkerPlatform fake_;
    ScopedPlatform scoped_;
    ScopedLog log_;
    std::string ini_;
    uint32_t passSeconds_ = 8;  // the pass of the default unit
};

std::vector<int64_t> StartTimes(const std::vector<Pass>& passes, const std::string& name) {
    std::vector<int64_t> times;
    for (const Pass& pass : passes) {
        for (const std::string& started : pass.started) {
            if (started == name) times.push_back(pass.time);
        }
    }
    return times;
}

struct ScheduleCase {
    const char* name;
    const char* ini;
    int passes;
    uint32_t sleepSeconds;
    std::vector<int64_t> starts;  // of the command x, seconds after the load
};

// Next-run times count from the load, not from the pass that started the task:
// with unit 60 the second start comes at 64, the third at 120.
TEST_F(WorkerTest, StartsPeriodicTaskAtFirstPassAtOrAfterEachInterval) {
    const std::vector<ScheduleCase> cases = {
        {"unit 60", "unit=60\n+task=1,0,x\n", 31, 8, {0, 64, 120, 184, 240}},
        {"unit 1", "unit=1\n+task=1,0,x\n", 5, 1, {0, 1, 2, 3, 4}},
        {"unit 9, passes rounded up", "unit=9\n+task=1,0,x\n", 10, 2, {0, 10, 18}},
        {"unit 86400", "unit=86400\n+task=1,0,x\n", 17, 10800, {0, 86400, 172800}},
        {"delay of two units", "unit=60\n+task=1,2,x\n", 31, 8, {120, 184, 240}},
        {"empty file", "", 3, 8, {}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.now = kStart;
        fake_.sleeps.clear();
        fake_.started.clear();
        ClearStop();
        passSeconds_ = c.sleepSeconds;
        WriteIni(c.ini);
        std::vector<Pass> passes = Run(c.passes);
        ASSERT_EQ(passes.size(), static_cast<size_t>(c.passes));
        for (size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].time, static_cast<int64_t>(i * c.sleepSeconds));
            EXPECT_EQ(fake_.sleeps[i], c.sleepSeconds);
        }
        EXPECT_EQ(StartTimes(passes, "x"), c.starts);
    }
    EXPECT_EQ(log_.Text(), "");
}

// After a suspend of five intervals the task starts on each pass until it is on time again.
TEST_F(WorkerTest, TaskBehindScheduleStartsOncePerPassUntilItCatchesUp) {
    WriteIni("+task=1,0,x\n");
    std::vector<Pass> passes = Run(9, [&](int64_t next) {
        if (next == 8) fake_.now += 300;
    });
    EXPECT_EQ(StartTimes(passes, "x"), (std::vector<int64_t>{0, 308, 316, 324, 332, 340, 364}));
    for (const Pass& pass : passes) EXPECT_LE(pass.started.size(), 1u);
}

TEST_F(WorkerTest, FailedRunOnceStartIsRetriedEachPassWhileFailedPeriodicStartWaitsItsInterval) {
    WriteIni("+task=B,0,once\n+task=1,0,every\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 3);
    std::vector<Pass> passes = Run(9);
    EXPECT_EQ(StartTimes(passes, "once"), (std::vector<int64_t>{16}));
    EXPECT_EQ(StartTimes(passes, "every"), (std::vector<int64_t>{64}));
    EXPECT_EQ(log_.Text(), ExecuteError("once", kNotFoundText) + ExecuteError("every", kNotFoundText) +
                               ExecuteError("once", kNotFoundText));
}

constexpr char kBootInitPeriodic[] = "unit=60\n+task=B,0,boot\n+task=I,0,init\n+task=1,1,periodic\n";

// Saved during the sleep before the pass at 104: that pass waits a second for the
// file to settle and reloads at 105; every delay counts from 105 and the passes
// follow from there (periodic: 165, so 169, then 225).
TEST_F(WorkerTest, ReloadCountsDelaysFromReloadAndStartsOnlyInitTasksAgain) {
    WriteIni(kBootInitPeriodic);
    std::vector<Pass> passes = Run(29, [&](int64_t next) {
        if (next == 104) WriteIni(kBootInitPeriodic, 2);
    });
    EXPECT_EQ(StartTimes(passes, "boot"), (std::vector<int64_t>{0}));
    EXPECT_EQ(StartTimes(passes, "init"), (std::vector<int64_t>{0, 105}));
    EXPECT_EQ(StartTimes(passes, "periodic"), (std::vector<int64_t>{64, 169, 225}));
    EXPECT_EQ(log_.Text(), "");
}

// The stamps change but the file cannot be read: the old schedule runs on
// (periodic at 123), and the stamps stay as they were, so each pass tries again
// (at 104, 113 and 122, each after its second of settling). The file is back,
// stamps unchanged, for the pass at 131: that pass loads it (init at 132).
TEST_F(WorkerTest, FailedReloadKeepsOldScheduleAndIsTriedAgainAtEachPass) {
    WriteIni(kBootInitPeriodic);
    std::vector<Pass> passes = Run(26, [&](int64_t next) {
        if (next == 104) {
            std::filesystem::remove(ini_);
            SaveIni(2);
        }
        if (next == 131) WriteFile(ini_, kBootInitPeriodic);
    });
    EXPECT_EQ(StartTimes(passes, "init"), (std::vector<int64_t>{0, 132}));
    EXPECT_EQ(StartTimes(passes, "periodic"), (std::vector<int64_t>{64, 123, 196}));
    std::string log = log_.Text();
    int failures = 0;
    for (size_t at = log.find("File open error"); at != std::string::npos; at = log.find("File open error", at + 1)) {
        ++failures;
    }
    EXPECT_EQ(failures, 3) << log;
}

// Three captures fail (passes 8 to 24) without a word; a change made meanwhile
// is seen by the first capture that succeeds again (pass 32), and loaded once it
// has settled (33).
TEST_F(WorkerTest, FailedCaptureChangesNothingAndSaysNothing) {
    struct Case {
        const char* name;
        bool savedMeanwhile;
        std::vector<int64_t> initStarts;
        std::vector<int64_t> tickStarts;
    };
    const std::vector<Case> cases = {
        {"unchanged file", false, {0}, {0, 64}},
        {"saved while captures fail", true, {0, 33}, {0, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.now = kStart;
        fake_.started.clear();
        ClearStop();
        WriteIni("+task=I,0,init\n+task=1,0,tick\n");
        std::vector<Pass> passes = Run(9, [&](int64_t next) {
            if (next != 8) return;
            fake_.Fail(FakeCall::ReadFileTimes, 5, 3);
            if (c.savedMeanwhile) SaveIni(2);
        });
        EXPECT_EQ(StartTimes(passes, "init"), c.initStarts);
        EXPECT_EQ(StartTimes(passes, "tick"), c.tickStarts);
    }
    EXPECT_EQ(log_.Text(), "");
}

TEST_F(WorkerTest, StopIsSeenBeforeTheFirstPassAndAfterEverySleep) {
    WriteIni("unit=1\n+task=1,0,x\n");
    RequestStop();
    RunWorker(0, nullptr);
    EXPECT_TRUE(fake_.sleeps.empty());
    EXPECT_TRUE(fake_.started.empty());

    ClearStop();
    passSeconds_ = 1;
    std::vector<Pass> passes = Run(3);
    EXPECT_EQ(passes.size(), 3u);
    EXPECT_EQ(fake_.sleeps.size(), 3u);
    EXPECT_EQ(fake_.started.size(), 3u);
}

// Start-up failures end the worker before any pass.
TEST_F(WorkerTest, StartUpFailureLogsAndReturnsAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing file", [] {}, "ini file load error : [" + ini_ + "]\n"},
        {"stamps unreadable, the system's text without its line break",
         [&] { WriteFile(ini_, "+task=1,0,x\n"); },
         "ini file check error : [The system cannot find the file specified. : " + ini_ + "]\n"},
        {"stamps unreadable, no text for the error",
         [&] {
             WriteIni("+task=1,0,x\n");
             fake_.Fail(FakeCall::ReadFileTimes, 9999);
         },
         "ini file check error : [ : " + ini_ + "]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir logDir;
        SetLogPath(logDir.File("case.log").c_str());
        c.arrange();
        fake_.onSleep = [](uint32_t) { RequestStop(); };
        RunWorker(0, nullptr);
        std::string log = ReadTextFile(logDir.File("case.log"));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_TRUE(fake_.sleeps.empty());
        EXPECT_TRUE(fake_.started.empty());
        fake_.Heal(FakeCall::ReadFileTimes);
        std::filesystem::remove(ini_);
        fake_.fileTimes.clear();
    }
}

// A sink of the caller's receives every message instead of the log, each with its
// kind, and the line of the task or entry it is about.
TEST_F(WorkerTest, MessagesGoToTheCallersSinkWithKindAndLine) {
    WriteIni("#bogus\n+task=0,0,x\n\n+task=1,0,bad\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 1);
    fake_.onSleep = [](uint32_t) { RequestStop(); };
    RecordingSink sink;
    EXPECT_EQ(RunWorkerWith(sink), kNoError);
    EXPECT_EQ(sink.TakeNew(), (std::vector<RecordedMessage>{
                                  {MessageKind::kReader, 1, "Ini perse error : #bogus\n\n"},
                                  {MessageKind::kTable, 2, "Interval time error : [0]unit : in command [0,0,x]\n"},
                                  {MessageKind::kTaskStart, 4, ExecuteError("bad", kNotFoundText)},
                              }));

    ClearStop();
    std::filesystem::remove(ini_);
    fake_.fileTimes.clear();
    EXPECT_NE(RunWorkerWith(sink), kNoError);
    EXPECT_EQ(sink.TakeNew(), (std::vector<RecordedMessage>{
                                  {MessageKind::kReader, 0, "File open error : " + ini_ + "\n"},
                                  {MessageKind::kOther, 0, "ini file load error : [" + ini_ + "]\n"},
                              }));
    EXPECT_EQ(log_.Text(), "");
}

TEST_F(WorkerTest, ConsoleModeShowsEveryStartAndEchoesMessages) {
    WriteIni("+task=1,0,bad\n+task=1,0,good\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 1);
    ScopedConsole console;
    Run(1);
    std::string shown = console.Text();
    EXPECT_NE(shown.find(ExecuteError("bad", kNotFoundText)), std::string::npos) << shown;
    EXPECT_NE(shown.find("Exec [" + Command("good") + "]\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Exec [" + Command("bad") + "]"), std::string::npos) << shown;
    EXPECT_EQ(log_.Text(), ExecuteError("bad", kNotFoundText));
    EXPECT_TRUE(fake_.statusReports.empty());
}

// The command line goes to process creation through a 512-byte buffer.
TEST_F(WorkerTest, CommandLineLongerThanItsBufferIsRefused) {
    const std::string fits(kCommandLineSize - 1, 'a');
    const std::string tooLong(kCommandLineSize, 'a');
    uint32_t error = kNoError;
    EXPECT_TRUE(LaunchCommand(fits.c_str(), &error));
    ASSERT_EQ(fake_.started.size(), 1u);
    EXPECT_EQ(fake_.started[0], fits);

    EXPECT_FALSE(LaunchCommand(tooLong.c_str(), &error));
    EXPECT_EQ(error, NameTooLongErrorCode());
    EXPECT_EQ(fake_.started.size(), 1u);

    // Through the worker: such a task is refused at the load, once, and never started.
    const std::string command = kAbsoluteCommandStart + std::string(kCommandLineSize, 'b');
    WriteIni("+task=1,0," + command + "\n");
    Run(3);
    EXPECT_EQ(fake_.started.size(), 1u);
    const std::string message = "Command line too long : in command [1,0," + command + "]\n";
    EXPECT_EQ(log_.Text(), message.substr(0, kLogMessageSize - 2) + "\n");
}

FileTimes Stamps(uint64_t creation, uint64_t access, uint64_t write) {
    return FileTimes{creation, access, write};
}

TEST_F(WorkerTest, FileStampComparesCreationAndLastWriteOnly) {
    struct Case {
        const char* name;
        FileTimes other;
        bool same;
    };
    const uint64_t high = uint64_t{7} << 32;
    const std::vector<Case> cases = {
        {"equal", Stamps(high + 1, high + 2, high + 3), true},
        {"last access differs", Stamps(high + 1, 9, high + 3), true},
        {"creation differs in its low half", Stamps(high + 4, high + 2, high + 3), false},
        {"creation differs in its high half", Stamps(1, high + 2, high + 3), false},
        {"last write differs in its low half", Stamps(high + 1, high + 2, high + 5), false},
        {"last write differs in its high half", Stamps(high + 1, high + 2, 3), false},
    };
    const std::string a = dir_.File("a"), b = dir_.File("b");
    fake_.fileTimes[a] = Stamps(high + 1, high + 2, high + 3);
    FileStamp first;
    ASSERT_TRUE(first.Capture(a.c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.fileTimes[b] = c.other;
        FileStamp second;
        ASSERT_TRUE(second.Capture(b.c_str()));
        EXPECT_EQ(first.SameAs(second), c.same);
        EXPECT_EQ(second.SameAs(first), c.same);
    }
}

TEST_F(WorkerTest, FileStampCopiesValidAndTimesButNotTheErrorText) {
    const std::string present = dir_.File("present"), missing = dir_.File("missing");
    fake_.fileTimes[present] = Stamps(1, 2, 3);
    FileStamp failed;
    EXPECT_FALSE(failed.Capture(missing.c_str()));
    EXPECT_FALSE(failed.Valid());
    EXPECT_EQ(std::string(failed.ErrorText()), "The system cannot find the file specified. : " + missing);

    FileStamp captured;
    ASSERT_TRUE(captured.Capture(present.c_str()));
    failed.CopyFrom(captured);
    EXPECT_TRUE(failed.Valid());
    EXPECT_TRUE(failed.SameAs(captured));
    EXPECT_EQ(std::string(failed.ErrorText()), "The system cannot find the file specified. : " + missing);

    // A failed capture leaves the times it had.
    fake_.fileTimes.erase(present);
    EXPECT_FALSE(captured.Capture(present.c_str()));
    EXPECT_TRUE(failed.SameAs(captured));
}

// Saved (stamps 2) for the pass at 104; a writer changes the file again (stamps 3)
// just before one of that pass's captures: the second, taken after the second of
// settling, or the third, taken after the load. Either way that pass loads nothing
// and the next one (113) loads the newest file, after its own second of settling.
TEST_F(WorkerTest, ReloadWaitsForTheFileToSettleAndDropsALoadTheFileChangedUnder) {
    struct Case {
        const char* name;
        int changeAtCapture;  // of the pass at 104; 0: no second change
        std::vector<int64_t> secondStarts, thirdStarts;
        int listings;
    };
    const std::vector<Case> cases = {
        {"settled and unchanged through the load", 0, {105}, {}, 2},
        {"changed while settling", 2, {}, {114}, 2},
        {"changed during the load", 3, {}, {114}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.now = kStart;
        fake_.started.clear();
        ClearStop();
        ScopedConsole console;
        WriteIni("+task=I,0,first\n");
        int captures = -1;  // counted from the pass at 104
        fake_.onReadFileTimes = [&](const char*) {
            if (captures < 0 || ++captures != c.changeAtCapture) return;
            WriteIni("+task=I,0,third\n", 3);
        };
        std::vector<Pass> passes = Run(16, [&](int64_t next) {
            if (next != 104) return;
            WriteIni("+task=I,0,second\n", 2);
            captures = 0;
        });
        fake_.onReadFileTimes = nullptr;
        EXPECT_EQ(StartTimes(passes, "first"), (std::vector<int64_t>{0}));
        EXPECT_EQ(StartTimes(passes, "second"), c.secondStarts);
        EXPECT_EQ(StartTimes(passes, "third"), c.thirdStarts);
        std::string shown = console.Text();
        int listings = 0;
        for (size_t at = shown.find("Task list\n"); at != std::string::npos; at = shown.find("Task list\n", at + 1)) {
            ++listings;
        }
        EXPECT_EQ(listings, c.listings) << shown;
    }
}

// The file changes while the first load reads it (between the captures before and
// after it): that load is dropped, unlisted, and the file read again a second later.
TEST_F(WorkerTest, FirstLoadDuringAChangeIsReadAgain) {
    ScopedConsole console;
    WriteIni("+task=I,0,first\n");
    int captures = 0;
    fake_.onReadFileTimes = [&](const char*) {
        if (++captures == 2) WriteIni("+task=I,0,second\n", 2);
    };
    std::vector<Pass> passes = Run(2);
    fake_.onReadFileTimes = nullptr;
    ASSERT_FALSE(fake_.sleeps.empty());
    EXPECT_EQ(fake_.sleeps[0], kSettleSeconds);
    EXPECT_EQ(StartTimes(passes, "first"), (std::vector<int64_t>{}));
    EXPECT_EQ(StartTimes(passes, "second"), (std::vector<int64_t>{1}));
    std::string shown = console.Text();
    EXPECT_EQ(shown.find("Task list"), shown.rfind("Task list")) << shown;
    EXPECT_NE(shown.find("second"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("first"), std::string::npos) << shown;
}

// A stop requested while the first load waits to read a changing file again is a
// stop, not a failed start: the worker ends cleanly, having loaded and logged nothing.
TEST_F(WorkerTest, StopDuringTheFirstLoadsRetryEndsTheWorkerWithoutAFailure) {
    WriteIni("+task=I,0,first\n");
    int captures = 0;
    fake_.onReadFileTimes = [&](const char*) {
        if (++captures == 2) WriteIni("+task=I,0,second\n", 2);
    };
    fake_.onSleep = [](uint32_t) { RequestStop(); };
    EXPECT_EQ(RunWorker(0, nullptr), kNoError);
    fake_.onReadFileTimes = nullptr;
    fake_.onSleep = nullptr;
    EXPECT_EQ(fake_.sleeps, (std::vector<uint32_t>{kSettleSeconds}));
    EXPECT_TRUE(fake_.started.empty());
    EXPECT_EQ(log_.Text(), "");
}

// B,4,x under unit 60 is due at 240. A save at 104 keeps it pending from the first
// load's time (the first pass at or after 240), not from the reload's (345).
TEST_F(WorkerTest, ReloadBeforeABTaskRanKeepsItsDelay) {
    WriteIni("+task=B,4,x\n");
    std::vector<Pass> passes = Run(50, [&](int64_t next) {
        if (next == 104) WriteIni("+task=B,4,x\n", 2);
    });
    EXPECT_EQ(StartTimes(passes, "x"), (std::vector<int64_t>{241}));
}

// A stop requested during the second of settling ends that wait and the worker:
// nothing is loaded (the console lists the first schedule only), and the run-once
// task whose first start failed is not tried again after the stop. RequestStop
// wakes the platform's sleeps, ClearStop lets them last.
TEST_F(WorkerTest, StopEndsTheSettlingWaitAndWakesThePlatformsSleeps) {
    ScopedConsole console;  // lists every schedule taken
    WriteIni("+task=I,0,first\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 1);
    int interruptsBefore = fake_.sleepInterrupts;
    fake_.onSleep = [&](uint32_t seconds) {
        if (seconds == kSettleSeconds) {
            RequestStop();
        } else {
            WriteIni("+task=I,0,second\n", 2);
        }
    };
    RunWorker(0, nullptr);
    fake_.onSleep = nullptr;
    EXPECT_EQ(fake_.sleeps, (std::vector<uint32_t>{8, kSettleSeconds}));
    EXPECT_TRUE(fake_.started.empty());
    const std::string shown = console.Text();
    EXPECT_EQ(shown.find("Task list"), shown.rfind("Task list")) << shown;
    EXPECT_EQ(shown.find("second"), std::string::npos) << shown;
    EXPECT_EQ(fake_.sleepInterrupts, interruptsBefore + 1);
    int resumesBefore = fake_.sleepResumes;
    ClearStop();
    EXPECT_EQ(fake_.sleepResumes, resumesBefore + 1);
}

TEST_F(WorkerTest, FileStampComparesTheSize) {
    const std::string a = dir_.File("a"), b = dir_.File("b");
    fake_.fileTimes[a] = FileTimes{1, 2, 3, 100};
    fake_.fileTimes[b] = FileTimes{1, 2, 3, 101};
    FileStamp first, second;
    ASSERT_TRUE(first.Capture(a.c_str()));
    ASSERT_TRUE(second.Capture(b.c_str()));
    EXPECT_FALSE(first.SameAs(second));
    second.CopyFrom(first);
    EXPECT_TRUE(second.SameAs(first));
}

}  // namespace

namespace {

// A file that is no text file fails the start with a code of its own; at a
// reload the schedule in use runs on.
TEST_F(WorkerTest, AFileWithNulBytesFailsTheStartAndKeepsTheScheduleAtAReload) {
    WriteIni(std::string("+task=1,0,x\n\0", 13));
    fake_.onSleep = [](uint32_t) { RequestStop(); };
    EXPECT_EQ(RunWorker(0, nullptr), InvalidDataErrorCode());
    EXPECT_TRUE(fake_.started.empty());
    EXPECT_EQ(log_.Text(), "Not a text file error : " + ini_ + "\nini file load error : [" + ini_ + "]\n");

    ClearStop();
    const std::string log = log_.Text();
    WriteIni("+task=1,0,tick\n");
    std::vector<Pass> passes = Run(10, [&](int64_t next) {
        if (next != 16) return;
        WriteFile(ini_, std::string("+task=I,0,other\n\0", 17));
        SaveIni(2);
    });
    EXPECT_EQ(StartTimes(passes, "tick").size(), 2u);
    EXPECT_EQ(StartTimes(passes, "other"), std::vector<int64_t>{});
    EXPECT_NE(log_.Text().find("Not a text file error : " + ini_ + "\n", log.size()), std::string::npos);
}

}  // namespace

namespace {

// Without its own path the program reads no "default.ini" from wherever it was
// started: it does not start, says why on standard output, and logs nothing.
TEST_F(WorkerTest, WithoutItsOwnPathTheProgramDoesNotStart) {
    WriteIni("+task=I,0,x\n");
    WriteFile("default.ini", "+task=I,0,relative\n");
    fake_.Fail(FakeCall::ExecutablePath, 5);
    ScopedConsole console;
    EXPECT_EQ(RunWorker(0, nullptr), 5u);
    std::remove("default.ini");
    EXPECT_TRUE(fake_.started.empty());
    EXPECT_EQ(fake_.Calls(FakeCall::OpenReadFile), 0);
    EXPECT_EQ(log_.Text(), "");
    EXPECT_EQ(console.Text(), "Executable path error : [Access is denied. (0x5)] : the program does not start\n");
}

}  // namespace

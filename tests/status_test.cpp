// The status word: the service's state from the service manager, then what the
// state file says, and an exit status by the service's state alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "check/status_word.h"
#include "scheduler/task_digest.h"
#include "platform/platform.h"
#include "platform/service_registry.h"
#include "support/fake_platform.h"
#include "support/test_files.h"

#if !defined(_WIN32)
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/systemctl.h"
#include "platform/posix/systemd_unit.h"
#endif

namespace {

// Every time in the state and in the expected output is this instant plus a fixed offset. Local()
// turns both into text in the machine's own zone, so the tests hold wherever they run.
constexpr int64_t kLoaded = 1797790000;

// Local time as people read it, by the C library alone.
std::string Local(int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    // The format gives 19 characters for a four-digit year, so 32 bytes leave room for the
    // terminating null.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&time));
    return text;
}

class StatusTest : public ::testing::Test {
protected:
    StatusTest() {
        fake_.executablePath = dir_.File("morvane.exe");
        ini_ = dir_.File("morvane.ini");
        state_ = dir_.File("morvane.state");
        fake_.fileTimes[ini_] = FileTimes{7, 7, 8, 90};
        // The writer runs: it holds the lock beside the state file.
        fake_.lockHeld[state_ + ".lock"] = true;
    }

    std::string Command(const std::string& name) const { return dir_.File(name); }

    // A state written by a console run: four tasks, each of another kind or stage.
    std::string GoodState() const {
        // After its kind, a task line holds the interval and the start delay in seconds, the
        // stage, the last and next times, and the command, which runs to the end of the line. The
        // first task's 3600 and 60 are shown as 60 and 1 units, because the unit is 60 seconds.
        return "morvane state 1\nschedule " + ini_ + "\nstamps 7 8 90\nunit 60\nloaded " + std::to_string(kLoaded) +
               "\nwriter 2718 console\ntasks 4\n"
               "task P 3600 60 - " + std::to_string(kLoaded + 60) + " " + std::to_string(kLoaded + 3660) + " " +
               Command("backup.sh") + "\n"
               "task P 120 0 - never " + std::to_string(kLoaded + 120) + " " + Command("poll.sh") + " --quick\n"
               "task B 0 120 pending never " + std::to_string(kLoaded + 120) + " " + Command("boot.sh") + "\n"
               "task I 0 0 done " + std::to_string(kLoaded) + " " + std::to_string(kLoaded) + " " +
               Command("load.sh") + "\n"
               "end\n";
    }

    // The service in the fake's manager, in state (kServiceNotInstalled: none).
    // The service in state, its query refused (queryFails) with access denied, and the
    // state file "good", "malformed" or (anything else) missing.
    void PrepareCase(uint32_t service, bool queryFails, const std::string& state) {
        std::remove(state_.c_str());
        if (state == "good") WriteFile(state_, GoodState());
        if (state == "malformed") WriteFile(state_, "morvane state 1\nunit 60\n");
        SetService(service);
        if (queryFails) {
            fake_.Fail(FakeCall::QueryServiceState, 5);
        } else {
            fake_.Heal(FakeCall::QueryServiceState);
        }
    }
    // A state file of version 2 whose first task has outcome lines after its own, beside
    // a running service, and a process 4321 started at 99 that still runs.
    void WriteStateWithOutcome(const std::string& lines) {
        std::string state = GoodState();
        state.replace(0, std::string("morvane state 1").size(), "morvane state 2");
        const std::string backup = Command("backup.sh") + "\n";
        state.insert(state.find(backup) + backup.size(), lines);
        WriteFile(state_, state);
        fake_.runningElsewhere = {StartedProcess{4321, 99}};
        SetService(kServiceRunning);
    }
    void SetService(uint32_t state) {
        fake_.services.erase("Morvane");
        if (state != kServiceNotInstalled) fake_.services["Morvane"].state = state;
    }

    int Status() {
        char word[] = "status";
        char program[] = "morvane";
        char* argv[] = {program, word, nullptr};
        return RunStatus(platform_, 2, argv, "Morvane");
    }

    TempDir dir_;
    FakePlatform fake_;
    const Platform platform_ = fake_.Interfaces();
    ScopedLog log_;
    std::string ini_;
    std::string state_;
};

// Compares the whole output, so a changed space, line or order of lines fails here. The other
// tests look only at the beginning or the end.
TEST_F(StatusTest, ShowsTheServiceTheScheduleTheWriterAndEveryTask) {
    WriteFile(state_, GoodState());
    SetService(kServiceRunning);
    ScopedConsole console;
    EXPECT_EQ(Status(), 0);
    // Times are kLoaded plus the state's offsets, and 0 seconds of delay reads as "0unit". A task
    // with stage "-" ends after its next time, the pending one adds "pending", and the done one
    // shows no next time although its state line holds one.
    const std::string expected =
        "Service [Morvane] : running\n"
        "Schedule [" + ini_ + "] loaded [" + Local(kLoaded) + "]\n"
        "State written by process [2718] in console mode\n"
        "Unit is [60sec.]\n"
        "Task list\n"
        "#1 interval[60unit] start after[1unit]\n"
        "ocommand [" + Command("backup.sh") + "]\n"
        "last [" + Local(kLoaded + 60) + "] next [" + Local(kLoaded + 3660) + "]\n"
        "#2 interval[2unit] start after[0unit]\n"
        "ocommand [" + Command("poll.sh") + " --quick]\n"
        "last [never] next [" + Local(kLoaded + 120) + "]\n"
        "#3 exec once only. start after[2unit]\n"
        "ocommand [" + Command("boot.sh") + "]\n"
        "last [never] next [" + Local(kLoaded + 120) + "] pending\n"
        "#4 exec once only. start after[0unit]\n"
        "ocommand [" + Command("load.sh") + "]\n"
        "last [" + Local(kLoaded) + "] done\n"
        "\n";
    EXPECT_EQ(console.Text(), expected);
    // The manager is asked exactly once, under the name passed to RunStatus.
    EXPECT_EQ(fake_.stateQueries, std::vector<std::string>{"Morvane"});
}

// A state with a splay: each task's listing shows its offset after its first delay,
// and its next start is the one the state holds, the offset in it.
TEST_F(StatusTest, ShowsEachTasksOffsetWhenTheScheduleHasASplay) {
    WriteFile(state_, "morvane state 1\nschedule " + ini_ + "\nstamps 7 8 90\nunit 60\nsplay 600\nloaded " +
                          std::to_string(kLoaded) + "\nwriter 2718 service\ntasks 2\n"
                          "task P 3600 60 - never " + std::to_string(kLoaded + 60 + 437) + " " +
                          Command("backup.sh") + "\noffset 437\n"
                          "task B 0 0 pending never " + std::to_string(kLoaded + 5) + " " + Command("boot.sh") +
                          "\noffset 5\nend\n");
    SetService(kServiceRunning);
    ScopedConsole console;
    EXPECT_EQ(Status(), 0);
    const std::string expected =
        "Unit is [60sec.]\n"
        "Task list\n"
        "#1 interval[60unit] start after[1unit] splay[437sec.]\n"
        "ocommand [" + Command("backup.sh") + "]\n"
        "last [never] next [" + Local(kLoaded + 497) + "]\n"
        "#2 exec once only. start after[0unit] splay[5sec.]\n"
        "ocommand [" + Command("boot.sh") + "]\n"
        "last [never] next [" + Local(kLoaded + 5) + "] pending\n"
        "\n";
    const std::string& text = console.Text();
    ASSERT_NE(text.find("Unit is"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("Unit is")), expected);
}

// A periodic task that dropped starts after gaps says how many, on a line of its
// own after its times; one that dropped none shows as before.
TEST_F(StatusTest, DroppedStartsShowAfterTheirTasksTimes) {
    std::string state = GoodState();
    const std::string backup = Command("backup.sh") + "\n";
    state.insert(state.find(backup) + backup.size(), "dropped 14399\n");
    WriteFile(state_, state);
    SetService(kServiceRunning);
    ScopedConsole console;
    EXPECT_EQ(Status(), 0);
    const std::string times = "last [" + Local(kLoaded + 60) + "] next [" + Local(kLoaded + 3660) + "]\n";
    EXPECT_NE(console.Text().find(times + "dropped [14399]\n#2 interval[2unit]"), std::string::npos)
        << console.Text();
    EXPECT_EQ(console.Text().find("dropped ["), console.Text().rfind("dropped [")) << console.Text();
}

// After each task: how its last start ended and how long it ran, the process of
// a start that runs (only while that same process runs), and the counts when one
// is not 0. A task of a version 1 state shows as before.
TEST_F(StatusTest, ShowsEachTasksLastEndRunningProcessAndCounts) {
    struct Case {
        const char* name;
        std::string lines;  // after the backup task's line
        std::string shown;  // its times' line, and the lines after it
    };
    const std::string last = "last [" + Local(kLoaded + 60) + "]";
    const std::string next = " next [" + Local(kLoaded + 3660) + "]\n";
    const std::vector<Case> cases = {
        {"none", "", last + next},
        {"exit 0", "ended exit 0 12345\n", last + " exit [0] took [12.345s]" + next},
        {"exit 3, counts", "ended exit 3 7\ncounts 4 1 0 2\n",
         last + " exit [3] took [0.007s]" + next + "starts [4] failed exits [1] skipped [0] failed starts [2]\n"},
        {"a signal", "ended signal 9 61000\n", last + " signal [9] took [61.000s]" + next},
        {"neither known", "ended unknown 0 -1\n", last + " exit [unknown]" + next},
        {"running", "ended exit 0 5\nrunning 4321 99 " + std::to_string(kLoaded + 60) + "\ncounts 2 0 3 0\n",
         last + next + "running since [" + Local(kLoaded + 60) + "] process [4321]\n" +
             "starts [2] failed exits [0] skipped [3] failed starts [0]\n"},
        {"running no more", "ended exit 0 5\nrunning 4322 99 " + std::to_string(kLoaded + 60) + "\n", last + next},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStateWithOutcome(c.lines);
        ScopedConsole console;
        EXPECT_EQ(Status(), 0);
        EXPECT_NE(console.Text().find("[" + Command("backup.sh") + "]\n" + c.shown + "#2 interval"),
                  std::string::npos)
            << console.Text();
    }
}

// A writer that no longer runs (the lock beside the state is free) is said on its
// line, and no next start is shown as if it were coming; the exit status stays.
TEST_F(StatusTest, AWriterThatNoLongerRunsIsSaidAndShowsNoNextStart) {
    fake_.lockHeld.clear();
    WriteFile(state_, GoodState());
    SetService(kServiceStopped);
    ScopedConsole console;
    EXPECT_EQ(Status(), 3);
    const std::string& text = console.Text();
    EXPECT_NE(text.find("State written by process [2718] in console mode : that process no longer runs : no next "
                        "start is coming from it\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(" next ["), std::string::npos) << text;
    EXPECT_NE(text.find("last [" + Local(kLoaded + 60) + "]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("last [never] pending\n"), std::string::npos) << text;
    EXPECT_NE(text.find("last [" + Local(kLoaded) + "] done\n"), std::string::npos) << text;
    // The lock was given back: a writer that starts now takes it.
    ASSERT_EQ(fake_.locksHeld.size(), 1u);
    EXPECT_EQ(fake_.locksHeld[0], "");
}

// status starts nothing, writes no file and logs nothing, whatever it finds.
TEST_F(StatusTest, StartsNothingAndChangesNothing) {
    WriteFile(state_, GoodState());
    SetService(kServiceRunning);
    ScopedConsole console;
    Status();
    // The second run meets a state cut off after its header, so the checks below cover the path
    // with a full state and the path with a broken one.
    WriteFile(state_, "morvane state 1\n");
    Status();
    // The fake counts a call even when it refuses it, so 0 means that no replacement was attempted
    // at all.
    EXPECT_EQ(fake_.Calls(FakeCall::ReplaceFile), 0);
    EXPECT_TRUE(fake_.started.empty());
    EXPECT_EQ(log_.Text(), "");
    EXPECT_EQ(ReadFile(state_), "morvane state 1\n");
}

// The exit status follows the service's state alone; the state file only tells
// a running service with a state from one without.
TEST_F(StatusTest, ExitStatusFollowsTheServicesState) {
    struct Case {
        const char* name;
        uint32_t service;
        bool queryFails;
        const char* state;  // "good", "missing" or "malformed"
        int exit;
        std::string firstLines;
    };
    const std::string good = "Schedule [" + ini_ + "]";
    const std::string none = "State file [" + state_ + "] : none : no schedule has run here yet\n";
    const std::string malformed = "State file [" + state_ + "] : malformed at line [2]\n";
    const std::vector<Case> cases = {
        {"running", kServiceRunning, false, "good", 0, "Service [Morvane] : running\n" + good},
        {"start pending", kServiceStartPending, false, "good", 0, "Service [Morvane] : start pending\n" + good},
        {"stop pending", kServiceStopPending, false, "good", 0, "Service [Morvane] : stop pending\n" + good},
        {"running, no state", kServiceRunning, false, "missing", 1, "Service [Morvane] : running\n" + none},
        {"running, malformed state", kServiceRunning, false, "malformed", 1,
         "Service [Morvane] : running\n" + malformed},
        {"stopped", kServiceStopped, false, "good", 3, "Service [Morvane] : stopped\n" + good},
        {"stopped, no state", kServiceStopped, false, "missing", 3, "Service [Morvane] : stopped\n" + none},
        {"paused", 7, false, "good", 3, "Service [Morvane] : paused\n" + good},
        {"not installed: a console run's state", kServiceNotInstalled, false, "good", 4,
         "Service [Morvane] : not installed\n" + good},
        {"not installed, no state", kServiceNotInstalled, false, "missing", 4,
         "Service [Morvane] : not installed\n" + none},
        {"the manager cannot tell", kServiceRunning, true, "good", 4,
         "Service [Morvane] : the service manager cannot tell : [Access is denied.]\n" + good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareCase(c.service, c.queryFails, c.state);
        ScopedConsole console;
        EXPECT_EQ(Status(), c.exit);
        EXPECT_EQ(console.Text().substr(0, c.firstLines.size()), c.firstLines);
    }
}

// A save after the state was written shows as a last line, until the program loads it.
TEST_F(StatusTest, SaysSoWhenTheScheduleChangedAfterTheStateWasWritten) {
    const std::string changed =
        "The schedule file changed after this state was written : the change is not loaded yet\n";
    struct Case {
        const char* name;
        FileTimes times;
        bool present;
        bool saysChanged;
    };
    // Each of the three stamps kept in the state is changed alone: 7 to 6, 8 to 9, 90 to 91. The
    // second value is 1 here and 7 in the fixture, and "unchanged" shows that it does not count. A
    // deleted schedule gives no stamps to compare, and no line is expected.
    const std::vector<Case> cases = {
        {"unchanged", FileTimes{7, 1, 8, 90}, true, false},
        {"saved again", FileTimes{7, 1, 9, 90}, true, true},
        {"recreated", FileTimes{6, 1, 8, 90}, true, true},
        {"grown under the same times", FileTimes{7, 1, 8, 91}, true, true},
        {"deleted", FileTimes{}, false, false},
    };
    WriteFile(state_, GoodState());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an entry the fake's ReadFileTimes fails with "file not found", which is how the
        // deleted row is played.
        fake_.fileTimes.erase(ini_);
        if (c.present) fake_.fileTimes[ini_] = c.times;
        ScopedConsole console;
        Status();
        std::string text = console.Text();
        // The length is checked first because the sizes are unsigned: for a shorter text the
        // subtraction would wrap to a huge offset and compare would throw.
        bool says = text.size() >= changed.size() && text.compare(text.size() - changed.size(), changed.size(), changed) == 0;
        EXPECT_EQ(says, c.saysChanged) << text;
    }
}

#if !defined(_WIN32)
// systemd's answer through a stand-in systemctl that prints the test's output and
// exits with the test's status, and notes its arguments.
class SystemdQueryTest : public ::testing::Test {
protected:
    // The script appends its arguments as one line to "calls", prints "out" and exits with the
    // number in "status". It reads these files at each run, so Answer can change the reply without
    // rewriting the script. dir_ is declared before program_, whose path is built from it.
    SystemdQueryTest() : program_(dir_.File("systemctl")) {
        WriteFile(program_, "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + dir_.File("calls") + "'\ncat '" +
                                dir_.File("out") + "'\nexit $(cat '" + dir_.File("status") + "')\n");
        // The script is started as a program, so it needs its execute permission.
        chmod(program_.c_str(), 0755);
        SetSystemctlStandIn(program_.c_str());
    }
    ~SystemdQueryTest() override { SetSystemctlStandIn(nullptr); }

    // Call this before each query. The shell's command substitution drops the newline after the
    // status.
    void Answer(const std::string& output, int status) {
        WriteFile(dir_.File("out"), output);
        WriteFile(dir_.File("status"), std::to_string(status) + "\n");
    }

    TempDir dir_;
    std::string program_;
};

TEST_F(SystemdQueryTest, ActiveStateAndLoadStateGiveTheServicesState) {
    struct Case {
        const char* output;
        int status;
        bool answers;
        uint32_t state;  // when it answers
        uint32_t error;  // when it does not
    };
    PosixServiceRegistry registry(PosixServiceRegistry::Systemd::kPlayedByTest);
    // Reloading counts as running and failed as stopped. The failed row has its two lines swapped,
    // so their order must not matter. "not-found" outweighs the inactive state beside it, an
    // unknown ActiveState is a protocol error, and a failing systemctl has a code of its own.
    const std::vector<Case> cases = {
        {"LoadState=loaded\nActiveState=active\n", 0, true, kServiceRunning, 0},
        {"LoadState=loaded\nActiveState=reloading\n", 0, true, kServiceRunning, 0},
        {"LoadState=loaded\nActiveState=activating\n", 0, true, kServiceStartPending, 0},
        {"LoadState=loaded\nActiveState=deactivating\n", 0, true, kServiceStopPending, 0},
        {"LoadState=loaded\nActiveState=inactive\n", 0, true, kServiceStopped, 0},
        {"ActiveState=failed\nLoadState=loaded\n", 0, true, kServiceStopped, 0},
        {"LoadState=not-found\nActiveState=inactive\n", 0, true, kServiceNotInstalled, 0},
        {"LoadState=loaded\nActiveState=maintenance\n", 0, false, 0, EPROTO},
        {"", 1, false, 0, kSystemctlFailedError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Answer(c.output, c.status);
        // No row expects 99, so an answer that leaves state unset is caught. An error of 0 does
        // the same for the failing rows.
        uint32_t state = 99;
        uint32_t error = 0;
        EXPECT_EQ(registry.QueryServiceState("Morvane", &state, &error), c.answers);
        if (c.answers) {
            EXPECT_EQ(state, c.state);
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
    // The log must hold this line once per row, which proves that each query runs systemctl once,
    // with both properties in one call and ".service" added to the name.
    const std::string call = "show -p LoadState -p ActiveState Morvane.service\n";
    std::string calls;
    for (size_t i = 0; i < cases.size(); ++i) calls += call;
    EXPECT_EQ(ReadFile(dir_.File("calls")), calls);
}

// Where systemd does not run, no service of ours runs: a unit file means stopped.
TEST(SystemdAbsentQueryTest, UnitFileMeansStoppedAndNoneNotInstalled) {
    if (SystemdRunning()) GTEST_SKIP() << "systemd runs here";
    TempDir units;
    // An assertion that ends the test, because the queries below would otherwise look in a
    // directory the test does not control.
    ASSERT_TRUE(SetServiceUnitDirectory(units.Path().c_str()));
    PosixServiceRegistry registry;
    uint32_t state = 99;
    uint32_t error = 0;
    EXPECT_TRUE(registry.QueryServiceState("Morvane", &state, &error));
    EXPECT_EQ(state, kServiceNotInstalled);
    // The same registry object must see the new file, so the answer may not be kept from the first
    // query.
    WriteFile(units.File("Morvane.service"), "[Service]\n");
    EXPECT_TRUE(registry.QueryServiceState("Morvane", &state, &error));
    EXPECT_EQ(state, kServiceStopped);
    // Failed EXPECT checks do not leave the test, so this is still reached and later tests do not
    // get the temporary directory.
    SetServiceUnitDirectory(nullptr);
}
#endif

}  // namespace

namespace {

std::string Utc(int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&time));
    return text;
}

class StatusJsonTest : public StatusTest {
protected:
    int StatusJson() {
        char word[] = "status";
        char option[] = "--json";
        char program[] = "morvane";
        char* argv[] = {program, word, option, nullptr};
        return RunStatus(platform_, 3, argv, "Morvane");
    }
};

const std::string kFileDigest(64, 'a');
// The members of a task that never ended, runs not and counted nothing.
const std::string kNoOutcome =
    ",\"last_end\":null,\"running\":null,\"starts\":0,\"nonzero_ends\":0,\"skips\":0,\"failed_starts\":0";
const std::string kVariantDigest = "0123456789abcdef" + std::string(48, 'e');

// The lines show the digests after the writer's line; a state without them shows none (above).
TEST_F(StatusJsonTest, TheLinesShowTheDigestsAfterTheWriter) {
    std::string state = GoodState();
    state.insert(state.find("tasks 4\n"), "digests " + kFileDigest + " " + kVariantDigest + "\n");
    WriteFile(state_, state);
    SetService(kServiceRunning);
    ScopedConsole console;
    EXPECT_EQ(Status(), 0);
    const std::string writer = "State written by process [2718] in console mode\n";
    EXPECT_NE(console.Text().find(writer + "Schedule digest [" + kFileDigest + "] variant [" + kVariantDigest +
                                  "]\nUnit is [60sec.]\n"),
              std::string::npos)
        << console.Text();
}

// One object, its strings escaped: a command with quotes, a backslash and control
// characters; times in UTC and in seconds; null for what a task does not have.
TEST_F(StatusJsonTest, OneObjectWithEveryFactItsStringsEscaped) {
    const std::string command = Command("job.sh") + " \"a b\" c:\\d \x01\x1f\tx";
    const std::string escapedArguments = " \\\"a b\\\" c:\\\\d \\u0001\\u001f\\u0009x";
    WriteFile(state_, "morvane state 1\nschedule " + ini_ + "\nstamps 7 8 90\nunit 60\nsplay 600\nloaded " +
                          std::to_string(kLoaded) + "\nwriter 2718 service\ndigests " + kFileDigest + " " +
                          kVariantDigest + "\ntasks 2\ntask P 3600 60 - " + std::to_string(kLoaded + 60) + " " +
                          std::to_string(kLoaded + 3660) + " " + command + "\noffset 17\ndropped 3\n"
                          "task I 0 0 done never " + std::to_string(kLoaded) + " " + Command("load.sh") + "\noffset 5\nend\n");
    SetService(kServiceRunning);
    char id[kTaskIdSize];
    TaskId(TaskKey{TaskKind::kPeriodic, 3600, 60, command.c_str()}, id);
    char loadId[kTaskIdSize];
    TaskId(TaskKey{TaskKind::kEveryLoad, 0, 0, Command("load.sh").c_str()}, loadId);
    auto jsonPath = [](std::string path) {
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 2)) path.insert(at, "\\");
        return path;
    };
    ScopedConsole console;
    EXPECT_EQ(StatusJson(), 0);
    EXPECT_EQ(console.Text(),
              "{\"service\":\"Morvane\",\"service_state\":\"running\",\"state_file\":\"" + jsonPath(state_) +
                  "\",\"state_problem\":null,\"schedule\":{\"path\":\"" + jsonPath(ini_) + "\",\"loaded\":\"" +
                  Utc(kLoaded) + "\",\"loaded_epoch\":" + std::to_string(kLoaded) +
                  ",\"unit_seconds\":60,\"splay_seconds\":600,\"file_digest\":\"" + kFileDigest +
                  "\",\"variant_digest\":\"" + kVariantDigest +
                  "\",\"writer_pid\":2718,\"writer_mode\":\"service\",\"writer_running\":true,"
                  "\"changed_since_load\":false,\"tasks\":["
                  "{\"number\":1,\"id\":\"" + id + "\",\"kind\":\"P\",\"interval_seconds\":3600,\"delay_seconds\":60,"
                  "\"offset_seconds\":17,\"command\":\"" + jsonPath(Command("job.sh")) + escapedArguments + "\",\"pending\":false,\"last_start\":\"" +
                  Utc(kLoaded + 60) + "\",\"last_start_epoch\":" + std::to_string(kLoaded + 60) + ",\"next_start\":\"" +
                  Utc(kLoaded + 3660) + "\",\"next_start_epoch\":" + std::to_string(kLoaded + 3660) +
                  ",\"dropped\":3" + kNoOutcome + "},"
                  "{\"number\":2,\"id\":\"" + loadId + "\",\"kind\":\"I\",\"interval_seconds\":0,\"delay_seconds\":0,"
                  "\"offset_seconds\":5,\"command\":\"" + jsonPath(Command("load.sh")) +
                  "\",\"pending\":false,\"last_start\":null,\"last_start_epoch\":null,\"next_start\":null,"
                  "\"next_start_epoch\":null,\"dropped\":0" + kNoOutcome + "}]}}\n");
}

// Each task's last end, running process and counts, as the lines show them: an exit
// code, a signal, neither known, no duration; the end hidden while the next start
// runs; a process that runs no more is not running.
TEST_F(StatusJsonTest, EachTasksLastEndRunningProcessAndCounts) {
    struct Case {
        const char* name;
        std::string lines;  // after the backup task's line
        std::string shown;  // its members after "dropped"
    };
    const std::string since = std::to_string(kLoaded + 60);
    const std::string noCounts = ",\"starts\":0,\"nonzero_ends\":0,\"skips\":0,\"failed_starts\":0";
    const std::vector<Case> cases = {
        {"none", "", kNoOutcome},
        {"exit 3, counts", "ended exit 3 12345\ncounts 4 1 5 2\n",
         ",\"last_end\":{\"status_known\":true,\"exit_code\":3,\"signal\":null,\"duration_seconds\":12.345},"
         "\"running\":null,\"starts\":4,\"nonzero_ends\":1,\"skips\":5,\"failed_starts\":2"},
        {"a signal", "ended signal 9 7\n",
         ",\"last_end\":{\"status_known\":true,\"exit_code\":null,\"signal\":9,\"duration_seconds\":0.007},"
         "\"running\":null" + noCounts},
        {"neither known", "ended unknown 0 -1\n",
         ",\"last_end\":{\"status_known\":false,\"exit_code\":null,\"signal\":null,\"duration_seconds\":null},"
         "\"running\":null" + noCounts},
        {"running", "ended exit 0 5\nrunning 4321 99 " + since + "\ncounts 2 0 3 0\n",
         ",\"last_end\":null,\"running\":{\"pid\":4321,\"since\":\"" + Utc(kLoaded + 60) + "\",\"since_epoch\":" +
             since + "},\"starts\":2,\"nonzero_ends\":0,\"skips\":3,\"failed_starts\":0"},
        {"running no more", "ended exit 0 5\nrunning 4322 99 " + since + "\n",
         ",\"last_end\":null,\"running\":null" + noCounts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStateWithOutcome(c.lines);
        ScopedConsole console;
        EXPECT_EQ(StatusJson(), 0);
        EXPECT_NE(console.Text().find("\"dropped\":0" + c.shown + "},{\"number\":2,"), std::string::npos)
            << console.Text();
    }
}

// A writer that no longer runs is said at the schedule, as the lines say it.
TEST_F(StatusJsonTest, AWriterThatNoLongerRunsIsSaid) {
    for (bool runs : {true, false}) {
        SCOPED_TRACE(runs);
        fake_.lockHeld[state_ + ".lock"] = runs;
        WriteFile(state_, GoodState());
        SetService(kServiceRunning);
        ScopedConsole console;
        EXPECT_EQ(StatusJson(), 0);
        EXPECT_NE(console.Text().find(std::string("\"writer_mode\":\"console\",\"writer_running\":") +
                                      (runs ? "true" : "false") + ","),
                  std::string::npos)
            << console.Text();
    }
}

// Bytes that form no UTF-8 (a command in a Windows ANSI code page) are escaped as the
// Latin-1 characters of those bytes; well-formed UTF-8 stands as it is. The output
// is valid UTF-8 either way.
TEST_F(StatusJsonTest, BytesThatFormNoUtf8AreEscapedAndUtf8StandsAsItIs) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"ANSI e acute and a euro sign", "caf\xe9 \x80", "caf\\u00e9 \\u0080"},
        {"UTF-8 of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a lead byte without its continuation", "\xc3x \xe2\x82", "\\u00c3x \\u00e2\\u0082"},
        {"overlong, surrogate and above U+10FFFF", "\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
         "\\u00c0\\u00af \\u00ed\\u00a0\\u0080 \\u00f4\\u0090\\u0080\\u0080"},
        {"a continuation alone", "\xa9", "\\u00a9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string state = GoodState();
        const std::string poll = " --quick\n";
        state.insert(state.find(poll) + poll.size() - 1, " " + c.bytes);
        WriteFile(state_, state);
        SetService(kServiceRunning);
        ScopedConsole console;
        EXPECT_EQ(StatusJson(), 0);
        EXPECT_NE(console.Text().find(" --quick " + c.shown + "\","), std::string::npos) << console.Text();
    }
}

// The exit statuses are those of status, and what is not there is said.
TEST_F(StatusJsonTest, ExitStatusesAreThoseOfStatusAndEachProblemIsNamed) {
    struct Case {
        const char* name;
        uint32_t service;
        bool queryFails;
        const char* state;  // "good", "missing" or "malformed"
        int exit;
        std::string start;
        std::string problem;
    };
    const std::string running = "{\"service\":\"Morvane\",\"service_state\":\"running\",\"state_file\":\"";
    const std::vector<Case> cases = {
        {"running", kServiceRunning, false, "good", 0, running, "\"state_problem\":null,\"schedule\":{"},
        {"running, no state", kServiceRunning, false, "missing", 1, running,
         "\"state_problem\":\"missing\",\"schedule\":null}"},
        {"running, malformed state", kServiceRunning, false, "malformed", 1, running,
         "\"state_problem\":\"malformed\",\"state_line\":2,\"schedule\":null}"},
        {"stopped", kServiceStopped, false, "good", 3,
         "{\"service\":\"Morvane\",\"service_state\":\"stopped\",", "\"file_digest\":null,\"variant_digest\":null,"},
        {"not installed", kServiceNotInstalled, false, "missing", 4,
         "{\"service\":\"Morvane\",\"service_state\":\"not installed\",", "\"state_problem\":\"missing\""},
        {"the manager cannot tell", kServiceRunning, true, "good", 4,
         "{\"service\":\"Morvane\",\"service_state\":\"unknown\",\"service_error\":\"Access is denied.\",",
         "\"schedule\":{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareCase(c.service, c.queryFails, c.state);
        int lines = 0;
        {
            ScopedConsole console;
            lines = Status();
        }
        ScopedConsole console;
        EXPECT_EQ(StatusJson(), c.exit);
        EXPECT_EQ(lines, c.exit);
        EXPECT_EQ(console.Text().rfind(c.start, 0), 0u) << console.Text();
        EXPECT_NE(console.Text().find(c.problem), std::string::npos) << console.Text();
    }
}

}  // namespace

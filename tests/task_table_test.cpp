#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/log_sink.h"
#include "scheduler/command_path.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/task_place.h"
#include "scheduler/task_table.h"
#include "platform/path_rules.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"

namespace {

#if defined(_WIN32)
const std::string kExecutable = "C:\\Tools\\runner.exe";
// The directory constants keep their closing separator, so an expected command is simply the
// directory followed by the command as written, as in kDirectory + "x".
const std::string kDirectory = "C:\\Tools\\";
const std::string kBlankExecutable = "C:\\Program Files\\M\\runner.exe";
const std::string kBlankDirectory = "C:\\Program Files\\M\\";
const std::string kAbsolute = "D:\\bin\\job.cmd";
#else
// The same five roles as in the Windows branch; the blank sits in the directory, not in the
// executable's own name, because only a blank in the directory brings quotes.
const std::string kExecutable = "/opt/tools/runner";
const std::string kDirectory = "/opt/tools/";
const std::string kBlankExecutable = "/opt/my tools/runner";
const std::string kBlankDirectory = "/opt/my tools/";
const std::string kAbsolute = "/usr/bin/job";
#endif

// Both bits together mark a task that will not become due again; kHasRun alone does not stop a
// repeating task.
constexpr int32_t kSpent = TaskTable::kRunOnce | TaskTable::kHasRun;

// A "+task=" line whose value reaches the table exactly as given, blanks and quotes included.
std::string TaskLine(const std::string& value) {
    // The plus sign adds a further entry under the key, where a plain task= line would replace the
    // value already there. The closed quotes keep leading blanks, and an inner quote is escaped so
    // that it does not end the value: "a b" x is written as "\"a b\" x". Backslashes are copied
    // unchanged, which leaves Windows paths as they are.
    std::string line = "+task=\"";
    for (char c : value) {
        if (c == '"') line += '\\';
        line += c;
    }
    return line + "\"\n";
}

class TaskTableTest : public ::testing::Test {
protected:
    void SetUp() override { UseExecutable(kExecutable); }

    // A table asks for the executable's path once, at its first load, and keeps the
    // base path it gave: only a table not loaded yet resolves against this one.
    void UseExecutable(const std::string& path) { fake.executablePath = path; }

    bool Load(const std::string& content, bool reload = false) { return LoadInto(table, content, reload); }
    bool LoadInto(TaskTable& into, const std::string& content, bool reload = false) {
        WriteFile(ini, content);
        return into.Load(ini.c_str(), reload);
    }

    // What the log received since the last call.
    std::string NewLog() {
        // The log's text only grows during a test, so the part past logSeen_ is what is new.
        // Messages of several loads run together if no call is made between them.
        std::string text = log.Text();
        std::string fresh = text.substr(logSeen_);
        logSeen_ = text.size();
        return fresh;
    }

    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    const ScheduleClock clock = ClockFromTimeZero(fake);
    ScopedLog log;
    TempDir dir;
    std::string ini = dir.File("morvane.ini");
    LogSink sink{platform};
    TaskTable table{sink, platform, clock};

private:
    size_t logSeen_ = 0;
};

// One task value with its expected outcome. The interval and the delay are in seconds, after the
// unit has been applied, not in the units written in the value.
struct TaskCase {
    std::string value;
    // Accepted: what the table holds. Refused: message is the one log line.
    int32_t interval;
    int32_t delay;
    int32_t flags;
    std::string command;
    std::string message;
};

TaskCase Accepted(std::string value, int32_t interval, int32_t delay, int32_t flags, std::string command) {
    return {std::move(value), interval, delay, flags, std::move(command), ""};
}

// The message must not be empty, because an empty message is what marks a case as accepted in the
// loop that runs them.
TaskCase Refused(std::string value, std::string message) {
    return {std::move(value), 0, 0, 0, "", std::move(message)};
}

TEST_F(TaskTableTest, TaskValuesUnderTheDefaultUnit) {
    // Only the first two commas separate fields, so "a,b,c" stays one command. Text after a number
    // is ignored and an empty delay counts as 0. The interval is judged before the delay, which is
    // why an empty value reports the interval. Out-of-range results are held at the 32-bit limits:
    // 35791395 * 60 = 2147483700 shows as 2147483647, and 4294967296, which would wrap to an
    // acceptable delay of 0, is refused.
    const std::vector<TaskCase> cases = {
        Accepted("5,1,backup.cmd", 300, 60, 0, kDirectory + "backup.cmd"),
        Accepted("1,0,x", 60, 0, 0, kDirectory + "x"),
        Accepted("10080,10080,x", 604800, 604800, 0, kDirectory + "x"),
        Accepted(" +5, 2,x", 300, 120, 0, kDirectory + "x"),
        Accepted("5x,2y,z", 300, 120, 0, kDirectory + "z"),
        Accepted("5,,x", 300, 0, 0, kDirectory + "x"),
        Accepted("5,0,a,b,c", 300, 0, 0, kDirectory + "a,b,c"),
        Accepted("5,0,job.cmd -v 2", 300, 0, 0, kDirectory + "job.cmd -v 2"),
        Accepted("1,0," + kAbsolute, 60, 0, 0, kAbsolute),
        Accepted("B,0,x.exe", 0, 0, TaskTable::kRunOnce, kDirectory + "x.exe"),
        Accepted("b,0,x.exe", 0, 0, TaskTable::kRunOnce, kDirectory + "x.exe"),
        Accepted("Bogus-9,1,x", 0, 60, TaskTable::kRunOnce, kDirectory + "x"),
        Accepted("I,2,x", 0, 120, TaskTable::kRunOnce, kDirectory + "x"),
        Accepted("init,0,x", 0, 0, TaskTable::kRunOnce, kDirectory + "x"),
        Refused("0,0,x", "Interval time error : [0]unit : in command [0,0,x]\n"),
        Refused("-1,0,x", "Interval time error : [-60]unit : in command [-1,0,x]\n"),
        Refused("x,0,y", "Interval time error : [0]unit : in command [x,0,y]\n"),
        Refused("", "Interval time error : [0]unit : in command []\n"),
        Refused("10081,0,x", "Interval time error : [604860]unit : in command [10081,0,x]\n"),
        Refused("5", "No delay time : in command [5]\n"),
        Refused("B", "No delay time : in command [B]\n"),
        Refused("5,-1,x", "Delay time error : [-60]unit : in command [5,-1,x]\n"),
        Refused("I,10081,x", "Delay time error : [604860]unit : in command [I,10081,x]\n"),
        Refused("5,3", "No delay time or execute file : in command [5,3]\n"),
        // Numbers past 32 bits, and products past 32 bits, are refused, not wrapped.
        Refused("99999999999,0,x", "Interval time error : [2147483647]unit : in command [99999999999,0,x]\n"),
        Refused("-99999999999,0,x",
                "Interval time error : [-2147483648]unit : in command [-99999999999,0,x]\n"),
        Refused("4294967297,0,x", "Interval time error : [2147483647]unit : in command [4294967297,0,x]\n"),
        Refused("35791395,0,x", "Interval time error : [2147483647]unit : in command [35791395,0,x]\n"),
        Refused("5,9999999999,x", "Delay time error : [2147483647]unit : in command [5,9999999999,x]\n"),
        Refused("5,4294967296,x", "Delay time error : [2147483647]unit : in command [5,4294967296,x]\n"),
        Refused("5,-99999999999999999999999,x",
                "Delay time error : [-2147483648]unit : in command [5,-99999999999999999999999,x]\n"),
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE("value [" + c.value + "]");
        // The load succeeds even when its only entry is refused; the refusal shows in the count
        // and the log alone.
        ASSERT_TRUE(Load(TaskLine(c.value)));
        // Read once per case, for accepted values too, so that a message is compared with the case
        // that caused it and not with a later one.
        std::string logged = NewLog();
        if (!c.message.empty()) {
            EXPECT_EQ(table.Count(), 0);
            EXPECT_EQ(logged, c.message);
            continue;
        }
        // An assertion rather than an expectation, because the checks below index task 0, which is
        // there only if the value was accepted.
        ASSERT_EQ(table.Count(), 1);
        EXPECT_EQ(logged, "");
        EXPECT_EQ(table.Commands().Value(0), c.interval);
        // The first run depends on the delay alone; the interval does not enter into it. The
        // comparison can be exact because the fake clock moves only when a test changes it.
        EXPECT_EQ(table.NextRun(0), fake.now + c.delay);
        EXPECT_EQ(table.Flags(0), c.flags);
        EXPECT_EQ(table.Commands().CStr(0), c.command);
    }
}

// Under a unit of a second, each range at its bounds: the largest value taken and the
// smallest refused, and the smallest taken and the largest refused.
TEST_F(TaskTableTest, TaskValuesAtTheBoundsOfTheirRanges) {
    const std::vector<TaskCase> cases = {
        Accepted("604800,604800,x", 604800, 604800, 0, kDirectory + "x"),
        Refused("604801,0,x", "Interval time error : [604801]unit : in command [604801,0,x]\n"),
        Refused("1,604801,x", "Delay time error : [604801]unit : in command [1,604801,x]\n"),
        Accepted("1,0,x", 1, 0, 0, kDirectory + "x"),
        Refused("0,0,x", "Interval time error : [0]unit : in command [0,0,x]\n"),
        Refused("1,-1,x", "Delay time error : [-1]unit : in command [1,-1,x]\n"),
        Accepted("I,604800,x", 0, 604800, TaskTable::kRunOnce, kDirectory + "x"),
        Refused("I,604801,x", "Delay time error : [604801]unit : in command [I,604801,x]\n"),
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE("value [" + c.value + "]");
        ASSERT_TRUE(Load("unit=1\n" + TaskLine(c.value)));
        EXPECT_EQ(NewLog(), c.message);
        ASSERT_EQ(table.Count(), c.message.empty() ? 1 : 0);
        if (!c.message.empty()) continue;
        EXPECT_EQ(table.Commands().Value(0), c.interval);
        EXPECT_EQ(table.NextRun(0), fake.now + c.delay);
        EXPECT_EQ(table.Flags(0), c.flags);
        EXPECT_EQ(table.Commands().CStr(0), c.command);
    }
}

TEST_F(TaskTableTest, RunOnceTasksOnFirstLoadAndReload) {
    const std::string content = TaskLine("B,0,boot.cmd") + TaskLine("I,0,init.cmd") + TaskLine("1,0,x");
    struct Case {
        bool reload;
        int32_t bootFlags;
    };
    // The three loads share one table, so their order matters: the reload needs the table left by
    // the first load, and the last case shows that a plain load forgets that the boot task has
    // run.
    for (const Case& c : {Case{false, TaskTable::kRunOnce}, Case{true, kSpent}, Case{false, TaskTable::kRunOnce}}) {
        SCOPED_TRACE(c.reload ? "reload" : "first load");
        // The boot task has run by then: a reload does not make it pending again.
        if (table.Count() > 0) table.Flags(0) |= TaskTable::kHasRun;
        ASSERT_TRUE(Load(content, c.reload));
        ASSERT_EQ(table.Count(), 3);
        EXPECT_EQ(table.Flags(0), c.bootFlags);
        EXPECT_EQ(table.Flags(1), TaskTable::kRunOnce);
        EXPECT_EQ(table.Flags(2), 0);
        // The delay is zero, so the time has come in all three cases and only the spent flags of
        // the reloaded boot task hold it back.
        EXPECT_EQ(table.IsDue(0, fake.now), !c.reload);
        EXPECT_TRUE(table.IsDue(1, fake.now));
        EXPECT_TRUE(table.IsDue(2, fake.now));
    }
}

// A unit is accepted from 1 to 86400 seconds, with trailing text ignored. A refused unit costs one
// message and leaves the default of 60, and the tasks are loaded all the same.
TEST_F(TaskTableTest, UnitValues) {
    struct Case {
        std::string value;
        int32_t unit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"1", 1, ""},
        {"86400", 86400, ""},
        {"30sec", 30, ""},
        {"0", 60, "Unit time error : [0]sec : in command [0]\n"},
        {"86401", 60, "Unit time error : [86401]sec : in command [86401]\n"},
        {"-5", 60, "Unit time error : [-5]sec : in command [-5]\n"},
        {"abc", 60, "Unit time error : [0]sec : in command [abc]\n"},
        // 2^32 + 60 would wrap to 60 in 32 bits.
        {"4294967356", 60, "Unit time error : [2147483647]sec : in command [4294967356]\n"},
        {"-99999999999", 60, "Unit time error : [-2147483648]sec : in command [-99999999999]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("unit [" + c.value + "]");
        // The task has one unit of interval and one of delay, so both results equal the unit in
        // force and show whether it was applied to each.
        ASSERT_TRUE(Load("unit=" + c.value + "\n" + TaskLine("1,1,x")));
        EXPECT_EQ(NewLog(), c.message);
        EXPECT_EQ(table.Unit(), c.unit);
        ASSERT_EQ(table.Count(), 1);
        EXPECT_EQ(table.Commands().Value(0), c.unit);
        EXPECT_EQ(table.NextRun(0), fake.now + c.unit);
    }
}

// heartbeat=HOURS, 0 to 168, in hours whatever the unit; a value out of range is
// refused with its message and gives none, and the tasks load as without it.
TEST_F(TaskTableTest, HeartbeatValues) {
    struct Case {
        std::string lines;
        int32_t hours;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", 0, ""},
        {"heartbeat=0\n", 0, ""},
        {"heartbeat=1\n", 1, ""},
        {"unit=1\nheartbeat=24\n", 24, ""},
        {"heartbeat=168\n", 168, ""},
        {"heartbeat=169\n", 0, "Heartbeat time error : [169]hours : in command [169]\n"},
        {"heartbeat=-1\n", 0, "Heartbeat time error : [-1]hours : in command [-1]\n"},
        {"heartbeat=99999999999\n", 0, "Heartbeat time error : [2147483647]hours : in command [99999999999]\n"},
        {"heartbeat=abc\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_TRUE(Load(c.lines + TaskLine("1,1,x")));
        EXPECT_EQ(NewLog(), c.message);
        EXPECT_EQ(table.HeartbeatHours(), c.hours);
        EXPECT_EQ(table.Count(), 1);
    }
}

// The upper bound is fixed in seconds and not in units. With a unit of 86400, 7 units make 604800
// and just fit, while 8 make 691200 and are refused, for the interval and the delay alike.
TEST_F(TaskTableTest, LargestUnitBoundsTheInterval) {
    ASSERT_TRUE(Load("unit=86400\n" + TaskLine("7,0,x") + TaskLine("8,0,x") + TaskLine("1,7,x") +
                     TaskLine("1,8,x")));
    EXPECT_EQ(NewLog(),
              "Interval time error : [691200]unit : in command [8,0,x]\n"
              "Delay time error : [691200]unit : in command [1,8,x]\n");
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Commands().Value(0), 604800);
    // Index 1 is the third task line, "1,7,x": refused entries take no place in the table.
    EXPECT_EQ(table.NextRun(1), fake.now + 604800);
}

TEST_F(TaskTableTest, UnitAppliesToTheTasksAfterItsEntry) {
    // The second unit line replaces the first one's value in place, before both tasks.
    ASSERT_TRUE(Load("unit=10\n" + TaskLine("1,1,a") + "unit=20\n" + TaskLine("2,0,b")));
    EXPECT_EQ(table.Unit(), 20);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Commands().Value(0), 20);
    EXPECT_EQ(table.NextRun(0), fake.now + 20);
    // Two units at 20 seconds each; with the replaced value of 10 this would be 20.
    EXPECT_EQ(table.Commands().Value(1), 40);

    // A task before the unit entry keeps the default unit.
    ASSERT_TRUE(Load(TaskLine("1,1,a") + "unit=10\n" + TaskLine("1,1,b")));
    EXPECT_EQ(table.Commands().Value(0), 60);
    EXPECT_EQ(table.NextRun(0), fake.now + 60);
    EXPECT_EQ(table.Commands().Value(1), 10);
    EXPECT_EQ(table.NextRun(1), fake.now + 10);
}

TEST_F(TaskTableTest, OnlyTheExactKeysCount) {
    // Keys are compared with their case and in full, and entries under other keys are passed over
    // without a message. Even "other=0,0,x", whose value would be refused as a task, leaves the
    // log empty.
    ASSERT_TRUE(Load("Task=1,0,x\nUNIT=5\ntasks=1,0,x\nother=0,0,x\n" + TaskLine("1,0,y")));
    EXPECT_EQ(NewLog(), "");
    EXPECT_EQ(table.Unit(), 60);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Commands().CStr(0), kDirectory + "y");
}

TEST_F(TaskTableTest, RefusesEveryTaskPastTheLimit) {
    std::string content;
    // Fills the table exactly to its limit, with the task's number in its name, so that the last
    // place can be told apart from the others when checked below.
    for (int i = 0; i < kMaxTasks; ++i) content += TaskLine("1,0,j" + std::to_string(i));
    // Past the limit even a faulty entry gets the limit's message only.
    content += TaskLine("1,0,j1024") + TaskLine("0,0,x");
    ASSERT_TRUE(Load(content));
    ASSERT_EQ(table.Count(), kMaxTasks);
    EXPECT_EQ(table.Commands().CStr(kMaxTasks - 1), kDirectory + "j1023");
    EXPECT_EQ(NewLog(),
              "Too many task list : in command [1,0,j1024]\n"
              "Too many task list : in command [0,0,x]\n");
}

// A sink of the caller's receives every message of a load, the reader's first, each
// with its kind and the line of the entry it names (the line that last set a
// replaced value); nothing goes to the log then. Each task knows its line too.
TEST_F(TaskTableTest, MessagesGoToTheTablesSinkWithTheirKindAndLine) {
    RecordingSink recording;
    TaskTable own(recording, platform, clock);
    WriteFile(ini, "unit=0\n#bogus\n" + TaskLine("0,0,x") + "task=5\n" + TaskLine("1,0,ok") + TaskLine("9"));
    ASSERT_TRUE(own.Load(ini.c_str(), false));
    ASSERT_EQ(own.Count(), 1);
    EXPECT_EQ(own.Line(0), 5);
    EXPECT_EQ(recording.messages, (std::vector<RecordedMessage>{
                                      {MessageKind::kReader, 2, "Ini perse error : #bogus\n\n"},
                                      {MessageKind::kTable, 1, "Unit time error : [0]sec : in command [0]\n"},
                                      {MessageKind::kTable, 4, "No delay time : in command [5]\n"},
                                      {MessageKind::kTable, 6, "No delay time : in command [9]\n"},
                                  }));
    EXPECT_EQ(NewLog(), "");

    std::string full;
    for (int i = 0; i <= kMaxTasks; ++i) full += TaskLine("1,0,j");
    WriteFile(ini, full);
    ASSERT_TRUE(own.Load(ini.c_str(), true));
    EXPECT_EQ(recording.TakeNew().back(),
              (RecordedMessage{MessageKind::kTable, kMaxTasks + 1, "Too many task list : in command [1,0,j]\n"}));
    EXPECT_EQ(own.Line(kMaxTasks - 1), kMaxTasks);
}

TEST_F(TaskTableTest, EmptyFileGivesAnEmptyTable) {
    ASSERT_TRUE(Load(TaskLine("1,0,x")));
    // A file without entries still loads successfully and clears out the earlier task, unlike a
    // file that cannot be read.
    ASSERT_TRUE(Load("// nothing\n"));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Unit(), 60);
}

TEST_F(TaskTableTest, FailedReaderLoadKeepsThePreviousTable) {
    ASSERT_TRUE(Load("unit=30\n" + TaskLine("2,1,a") + TaskLine("B,0,b")));
    table.Flags(1) |= TaskTable::kHasRun;
    // The next run and the flag are changed by hand first, so that a table rebuilt from the old
    // entries could not pass for one that was left untouched.
    table.NextRun(0) += 60;
    std::string missing = dir.File("missing.ini");
    fake.now += 1000;

    EXPECT_FALSE(table.Load(missing.c_str(), true));
    EXPECT_EQ(table.Unit(), 30);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Commands().CStr(0), kDirectory + "a");
    EXPECT_EQ(table.Commands().Value(0), 60);
    // The clock has moved on by 1000 since the load, so that is taken off again; 30 is the delay
    // of one unit and 60 the amount added by hand.
    EXPECT_EQ(table.NextRun(0), fake.now - 1000 + 30 + 60);
    EXPECT_EQ(table.Flags(1), kSpent);
}

TEST_F(TaskTableTest, ReloadReplacesEverythingAndCountsFromTheReload) {
    ASSERT_TRUE(Load("unit=30\n" + TaskLine("2,1,a") + TaskLine("3,0,b")));
    fake.now += 500;
    // The new file has no unit entry, so the unit returns to 60 rather than staying at 30, and the
    // delay of 2 units gives 120 seconds from the moved clock.
    ASSERT_TRUE(Load(TaskLine("1,2,c"), true));
    EXPECT_EQ(table.Unit(), 60);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Commands().CStr(0), kDirectory + "c");
    EXPECT_EQ(table.NextRun(0), fake.now + 120);
    EXPECT_EQ(table.Flags(0), 0);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Unit(), 60);
}

// A task is due from its next-run time onward, that very second included, unless both run-once and
// has-run are set. The last case adds another bit to show that the two flags are tested by
// themselves and not by comparing the whole value.
TEST_F(TaskTableTest, IsDue) {
    ASSERT_TRUE(Load(TaskLine("1,0,x")));
    struct Case {
        int32_t flags;
        int64_t nextRunOffset;  // from now
        bool due;
    };
    const std::vector<Case> cases = {
        {0, 0, true},
        {0, -100, true},
        {0, 1, false},
        {TaskTable::kHasRun, 0, true},
        {TaskTable::kRunOnce, -5, true},
        {TaskTable::kRunOnce, 5, false},
        {kSpent, -100, false},
        {kSpent | 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " offset " + std::to_string(c.nextRunOffset));
        // Flags and NextRun give access to the stored values, so one loaded task can serve for
        // every case without another load.
        table.Flags(0) = c.flags;
        table.NextRun(0) = fake.now + c.nextRunOffset;
        EXPECT_EQ(table.IsDue(0, fake.now), c.due);
    }
}

// Console mode echoes the table's messages and lists the tasks; the reader's
// messages go to the log only, and outside console mode nothing reaches the console.
TEST_F(TaskTableTest, ConsoleShowsMessagesAndTheListing) {
    struct Case {
        std::string content;
        bool reload;
        bool consoleMode;
        std::string console;
        std::string log;
    };
    const std::string intervalError = "Interval time error : [0]unit : in command [0,0,x]\n";
    // In the first case the refused task gets no number, so the B task is listed as #2. In the
    // second, "+unit=" adds entries instead of replacing one: the task is read under unit 7 as 14
    // and 21 seconds, and the listing divides by the final unit 3, giving 14 / 3 = 4 and 21 / 3 =
    // 7.
    const std::vector<Case> cases = {
        {"unit=30\n" + TaskLine("2,1,a.cmd") + TaskLine("0,0,x") + TaskLine("B,3,b.cmd") + TaskLine("I,0,c d"),
         true, true,
         intervalError +
         "Unit is [30sec.]\n"
         "Task list\n"
         "#1 interval[2unit] start after[1unit]\nocommand [" + kDirectory + "a.cmd]\n"
         "#2 exec once only. start after[3unit]\nocommand [" + kDirectory + "b.cmd]\n"
         "#3 exec once only. start after[0unit]\nocommand [" + kDirectory + "c d]\n"
         "\n",
         intervalError},
        // The listing divides by the last unit, truncating.
        {"+unit=7\n" + TaskLine("2,3,a") + "+unit=3\n", false, true,
         "Unit is [3sec.]\n"
         "Task list\n"
         "#1 interval[4unit] start after[7unit]\nocommand [" + kDirectory + "a]\n"
         "\n",
         ""},
        {"", false, true, "Unit is [60sec.]\nTask list\n\n", ""},
        {TaskLine("0,0,x") + TaskLine("1,0,y"), false, false, "", intervalError},
        {"#bogus\n", false, true, "Unit is [60sec.]\nTask list\n\n", "Ini perse error : #bogus\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A new console for each case, so that its text holds the output of this load only.
        ScopedConsole console;
        SetConsoleMode(c.consoleMode);
        ASSERT_TRUE(Load(c.content, c.reload));
        EXPECT_EQ(console.Text(), c.console);
        EXPECT_EQ(NewLog(), c.log);
    }
}

// Commands resolve against the executable's directory by this system's path rules;
// a directory with a blank quotes the program.
TEST_F(TaskTableTest, CommandsResolveByThisSystemsRules) {
    struct Case {
        std::string executable;
        std::string command;
        std::string resolved;
    };
    const std::vector<Case> cases = {
#if defined(_WIN32)
        {kExecutable, "job.cmd", "C:\\Tools\\job.cmd"},
        {kExecutable, "D:\\job.cmd", "D:\\job.cmd"},
        {kExecutable, "\\\\server\\share\\job.cmd", "\\\\server\\share\\job.cmd"},
        {kExecutable, "\\job.cmd", "C:\\Tools\\\\job.cmd"},
        {kExecutable, "sub\\job.cmd", "C:\\Tools\\sub\\job.cmd"},
        {kExecutable, "/usr/bin/x", "C:\\Tools\\/usr/bin/x"},
#else
        {kExecutable, "/usr/bin/x", "/usr/bin/x"},
        {kExecutable, "x", "/opt/tools/x"},
        {kExecutable, "sub/x -a", "/opt/tools/sub/x -a"},
        {kExecutable, "D:\\job.cmd", "/opt/tools/D:\\job.cmd"},
        {kExecutable, "\\\\server\\share\\job.cmd", "/opt/tools/\\\\server\\share\\job.cmd"},
#endif
        {kBlankExecutable, "job.cmd", "\"" + kBlankDirectory + "job.cmd\""},
        {kBlankExecutable, "job.cmd a b", "\"" + kBlankDirectory + "job.cmd\" a b"},
        {kBlankExecutable, "\"job one.cmd\" x", "\"" + kBlankDirectory + "job one.cmd\" x"},
        {kBlankExecutable, kAbsolute + " a", kAbsolute + " a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable + " : " + c.command);
        UseExecutable(c.executable);
        TaskTable fresh(sink, platform, clock);
        ASSERT_TRUE(LoadInto(fresh, TaskLine("1,0," + c.command)));
        ASSERT_EQ(fresh.Count(), 1);
        EXPECT_EQ(fresh.Commands().CStr(0), c.resolved);
    }
    EXPECT_EQ(NewLog(), "");
}

// A message as the log keeps it: cut to its limit, still ending with its line feed.
std::string AsLogged(const std::string& message) {
    if (message.size() < static_cast<size_t>(kLogMessageSize)) return message;
    // The cut text has kLogMessageSize - 1 characters, line feed included, which leaves one place
    // for the terminating null. The line feed is put back because the cut removes the message's
    // own.
    return message.substr(0, kLogMessageSize - 2) + "\n";
}

// A resolved command must fit a path of the system's and the launcher's command
// line; whichever is shorter refuses first, once, at the load.
TEST_F(TaskTableTest, ResolvedCommandMustFitAPathAndTheLauncher) {
    const bool pathFirst = SystemPathSize() < kCommandLineSize;
    const std::string over = pathFirst ? "Command path too long" : "Command line too long";
    const int limit = pathFirst ? SystemPathSize() : kCommandLineSize;
    const int fits = limit - 1 - static_cast<int>(kDirectory.size());
    const std::string longest(static_cast<size_t>(fits), 'a');
    const std::string tooLong = longest + "a";
    const std::string absolute = kAbsolute + std::string(400, 'b');
    const std::string absoluteTooLong = kAbsolute + std::string(kCommandLineSize, 'b');
    ASSERT_TRUE(Load(TaskLine("1,0," + longest) + TaskLine("1,0," + tooLong) + TaskLine("1,0," + absolute) +
                     TaskLine("1,0," + absoluteTooLong)));
    EXPECT_EQ(NewLog(), AsLogged(over + " : in command [1,0," + tooLong + "]\n") +
                            AsLogged("Command line too long : in command [1,0," + absoluteTooLong + "]\n"));
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Commands().CStr(0), kDirectory + longest);
    EXPECT_EQ(table.Commands().CStr(1), absolute);

    // The quotes a blank directory brings count as well.
    UseExecutable(kBlankExecutable);
    TaskTable blank(sink, platform, clock);
    const std::string quotedFits(static_cast<size_t>(limit - 3 - kBlankDirectory.size()), 'q');
    ASSERT_TRUE(LoadInto(blank, TaskLine("1,0," + quotedFits) + TaskLine("1,0," + quotedFits + "q")));
    EXPECT_EQ(NewLog(), AsLogged(over + " : in command [1,0," + quotedFits + "q]\n"));
    ASSERT_EQ(blank.Count(), 1);
    EXPECT_EQ(blank.Commands().At(0).Length(), limit - 1);
}

// The launcher takes a command line of 511 characters and its zero, whatever the
// system's paths: written out here, so that a change of that size shows.
TEST_F(TaskTableTest, AnAbsoluteCommandLineOf511CharactersFitsAndOneMoreDoesNot) {
    const std::string fits = kAbsolute + " " + std::string(511 - kAbsolute.size() - 1, 'b');
    const std::string over = fits + "b";
    ASSERT_TRUE(Load(TaskLine("1,0," + fits) + TaskLine("1,0," + over)));
    EXPECT_EQ(NewLog(), AsLogged("Command line too long : in command [1,0," + over + "]\n"));
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Commands().CStr(0), fits);
}

TEST_F(TaskTableTest, WithoutAModulePathOnlyAbsoluteCommandsAreAccepted) {
    fake.Fail(FakeCall::ExecutablePath, 5);
    ASSERT_TRUE(Load(TaskLine("1,0,job.cmd") + TaskLine("1,0," + kAbsolute)));
    EXPECT_EQ(NewLog(), "Cannot get module path. Please set fullpath-name : [1,0,job.cmd]\n");
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Commands().CStr(0), kAbsolute);
}

// Both rule sets, whatever system the tests run on.
TEST(ResolveCommandTest, RulesOfEachPathStyle) {
    struct Case {
        PathStyle style;
        std::string base;
        std::string command;
        CommandResolution result;
        std::string resolved;  // for kResolved
    };
    const PathStyle win = PathStyle::kWindows;
    const PathStyle posix = PathStyle::kPosix;
    const std::string tools = "C:\\Tools\\runner";
    const std::string spaced = "C:\\Program Files\\M\\runner";
    const std::string winDir(240, 'd');
    const std::string winBase = "C:\\" + winDir + "\\runner";  // directory of 244 bytes
    // The directory is 3 + 120 + 1 + 119 characters and a backslash, 244 in all, the same length
    // as in winBase, so the two differ only by the blank and the quotes it brings.
    const std::string spacedBase = "C:\\" + std::string(120, 'd') + " " + std::string(119, 'd') + "\\runner";
    // A base without a separator of its style gives no directory: "default" fails, and so does
    // "C:/Tools/runner" under the Windows rules. Absolute commands are recognised before that
    // matters. On Windows a letter and a colon are enough, as in "x:", but ":x" is relative.
    // Arguments count towards the length: 1 + 244 + 12 + 1 characters and the two of " a" make
    // 260, one too many.
    const std::vector<Case> cases = {
        {win, tools, "job.cmd", CommandResolution::kResolved, "C:\\Tools\\job.cmd"},
        {win, tools, "D:\\job.cmd", CommandResolution::kAsWritten, ""},
        {win, tools, "x:", CommandResolution::kAsWritten, ""},
        {win, tools, "\\\\server\\share\\job.cmd", CommandResolution::kAsWritten, ""},
        {win, tools, "\\job.cmd", CommandResolution::kResolved, "C:\\Tools\\\\job.cmd"},
        {win, tools, ":x", CommandResolution::kResolved, "C:\\Tools\\:x"},
        {win, tools, "/usr/bin/x", CommandResolution::kResolved, "C:\\Tools\\/usr/bin/x"},
        {win, tools, "", CommandResolution::kResolved, "C:\\Tools\\"},
        {win, "default", "job.cmd", CommandResolution::kNoModulePath, ""},
        {win, "C:/Tools/runner", "job.cmd", CommandResolution::kNoModulePath, ""},
        {win, "default", "D:\\job.cmd", CommandResolution::kAsWritten, ""},
        {win, "C:\\My Tools\\x\\runner", "job.cmd", CommandResolution::kResolved, "\"C:\\My Tools\\x\\job.cmd\""},
        {win, spaced, "job.cmd a b", CommandResolution::kResolved, "\"C:\\Program Files\\M\\job.cmd\" a b"},
        {win, spaced, "\"job one.cmd\" x", CommandResolution::kResolved, "\"C:\\Program Files\\M\\job one.cmd\" x"},
        {win, spaced, "\\\\s\\x y.exe", CommandResolution::kAsWritten, ""},
        // A blank in the executable's own name is not part of the directory.
        {win, "C:\\Tools\\my runner", "job.cmd", CommandResolution::kResolved, "C:\\Tools\\job.cmd"},
        // A quoted program gets the directory inside its quote; a quoted absolute one is kept.
        {win, tools, "\"job one.cmd\" x", CommandResolution::kResolved, "\"C:\\Tools\\job one.cmd\" x"},
        {win, tools, "\"C:\\My Tools\\x.exe\" a", CommandResolution::kAsWritten, ""},
        {win, tools, "\"\\\\s\\x y.exe\"", CommandResolution::kAsWritten, ""},
        {posix, "/opt/tools/runner", "\"/usr/my bin/x\" a", CommandResolution::kAsWritten, ""},
        {posix, "/opt/tools/runner", "\"my job.sh\" -v", CommandResolution::kResolved, "\"/opt/tools/my job.sh\" -v"},
        {posix, "/opt/tools/runner", "/usr/bin/x", CommandResolution::kAsWritten, ""},
        {posix, "/opt/tools/runner", "x", CommandResolution::kResolved, "/opt/tools/x"},
        {posix, "/opt/tools/runner", "D:\\job.cmd", CommandResolution::kResolved, "/opt/tools/D:\\job.cmd"},
        {posix, "/opt/tools/runner", "\\\\s\\x", CommandResolution::kResolved, "/opt/tools/\\\\s\\x"},
        {posix, "C:\\Tools\\runner", "x", CommandResolution::kNoModulePath, ""},
        {posix, "/opt/my tools/runner", "job.sh -v", CommandResolution::kResolved, "\"/opt/my tools/job.sh\" -v"},
        {posix, "/opt/my tools/runner", "\"my job.sh\" -v", CommandResolution::kResolved,
         "\"/opt/my tools/my job.sh\" -v"},
        // 244 + 15 = 259 bytes fit, one more does not.
        {win, winBase, std::string(15, 'c'), CommandResolution::kResolved, "C:\\" + winDir + "\\" + std::string(15, 'c')},
        {win, winBase, std::string(16, 'c'), CommandResolution::kTooLong, ""},
        // With the quotes 1 + 244 + 13 + 1 = 259 bytes fit; a quote of the command's own is moved, not added.
        {win, spacedBase, std::string(12, 'c') + " a", CommandResolution::kTooLong, ""},
        {win, spacedBase, std::string(13, 'c'), CommandResolution::kResolved,
         "\"" + spacedBase.substr(0, 244) + std::string(13, 'c') + "\""},
        {win, spacedBase, "\"" + std::string(13, 'c') + "\" a", CommandResolution::kTooLong, ""},
        {win, spacedBase, "\"" + std::string(13, 'c') + "\"", CommandResolution::kResolved,
         "\"" + spacedBase.substr(0, 244) + std::string(13, 'c') + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.style == win ? "windows: " : "posix: ") + c.base + " + " + c.command);
        char resolved[kPathSize];
        CommandResolution result = ResolveCommand(c.command.c_str(), c.base.c_str(), c.style, resolved,
                                                  static_cast<int>(sizeof resolved));
        // Compared as numbers so that a failure prints readable values.
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result));
        // The buffer is looked at only when a resolved command was both expected and returned; for
        // the other results the call is not required to fill it, and a mismatch has been reported
        // already.
        if (result == CommandResolution::kResolved && c.result == CommandResolution::kResolved) {
            EXPECT_EQ(std::string(resolved), c.resolved);
        }
    }
}


// At a reload a B task stays pending when the B task of the same command it pairs
// with, in order, had not run yet: due at the service's start (the first load, at
// 1000) plus its own new delay, not counted from the reload. The previous table holds
// B,4,x twice; the case says which of the two ran.
TEST_F(TaskTableTest, ReloadKeepsBTasksThatHaveNotRunYet) {
    struct Case {
        const char* name;
        std::vector<bool> ran;
        std::string reload;
        std::vector<int32_t> flags;    // of the reloaded tasks, in order
        std::vector<int64_t> pending;  // their next-run times where flags are 2 (0: not checked)
    };
    const std::vector<Case> cases = {
        {"same value, not run", {false, false}, TaskLine("B,4,x"), {TaskTable::kRunOnce}, {1240}},
        {"same value, run", {true, true}, TaskLine("B,4,x"), {kSpent}, {0}},
        {"same command, other delay: its own delay from the start", {false, false},
         TaskLine("B,5,x") + TaskLine("B,1,x"), {TaskTable::kRunOnce, TaskTable::kRunOnce}, {1300, 1060}},
        {"other commands", {false, false}, TaskLine("B,4,y") + TaskLine("I,4,x"), {kSpent, TaskTable::kRunOnce},
         {0, 1340}},
        {"duplicates pair up in order", {true, false}, TaskLine("B,4,x") + TaskLine("B,4,x") + TaskLine("B,4,x"),
         {kSpent, TaskTable::kRunOnce, kSpent}, {0, 1240, 0}},
        {"pairs by command, not by place", {true, false}, TaskLine("B,4,y") + TaskLine("B,4,x") + TaskLine("B,4,x"),
         {kSpent, kSpent, TaskTable::kRunOnce}, {0, 0, 1240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.now = 1000;
        ASSERT_TRUE(Load(TaskLine("1,0,a") + TaskLine("B,4,x") + "unit=30\n" + TaskLine("B,4,x")));
        for (int i = 0; i < 2; ++i) {
            if (c.ran[i]) table.Flags(1 + i) |= TaskTable::kHasRun;
        }
        fake.now += 100;
        ASSERT_TRUE(Load(c.reload, true));
        ASSERT_EQ(table.Count(), static_cast<int>(c.flags.size()));
        for (int i = 0; i < table.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(table.Flags(i), c.flags[i]);
            if (c.pending[i] != 0) {
                EXPECT_EQ(table.NextRun(i), c.pending[i]);
            }
        }
    }
}

// A kept B task is listed with what remains of its delay: B,4,x of a load at 1000
// (due at 1240) shows 2 units at a reload at 1100, and 0 once it is overdue.
TEST_F(TaskTableTest, ListingShowsWhatRemainsOfAKeptBTasksDelay) {
    fake.now = 1000;
    ASSERT_TRUE(Load(TaskLine("B,4,x")));
    // At 1100 there are 140 seconds left, and 140 / 60 gives 2 whole units. At 1300 the task is 60
    // seconds overdue, which is shown as 0 and not as a negative number. The second reload pairs
    // with the task kept by the first, so the time of 1240 has to survive both.
    const std::vector<std::pair<int64_t, std::string>> reloads = {{1100, "start after[2unit]"},
                                                                  {1300, "start after[0unit]"}};
    for (const auto& reload : reloads) {
        SCOPED_TRACE(reload.first);
        fake.now = reload.first;
        ScopedConsole console;
        ASSERT_TRUE(Load(TaskLine("B,4,x"), true));
        EXPECT_NE(console.Text().find("#1 exec once only. " + reload.second + "\n"), std::string::npos)
            << console.Text();
    }
}

// The place after a start: the first time of the task's own grid after now, however
// many intervals a gap left behind.
TEST(TaskPlace, AStartMovesToTheFirstTimeOfTheGridAfterNow) {
    struct Case {
        const char* name;
        int64_t due, now;
        int32_t interval;
        int64_t next;
    };
    const std::vector<Case> cases = {
        {"on time", 100, 100, 10, 110},
        {"late within the interval", 100, 109, 10, 110},
        {"late by exactly one interval", 100, 110, 10, 120},
        {"eight hours behind a task of 5 minutes", 0, 8 * 3600 + 7, 300, 8 * 3600 + 300},
        {"a week behind a task of a second", 5, 5 + 604800, 1, 5 + 604801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextPlaceAfterStart(c.due, c.interval, c.now), c.next);
    }
}

// A start late by the worker's own work moves on by one interval, however late; one
// due before a gap ended, or later than any pass explains, moves to the first time of
// its grid after now and drops the starts between.
TEST(TaskPlace, OnlyAGapOrALatenessBeyondCatchingUpDropsStarts) {
    const int64_t noGap = INT64_MIN;
    struct Case {
        const char* name;
        int64_t due, now;
        int32_t interval;
        int64_t gapEnd;
        int64_t next, dropped;
    };
    const std::vector<Case> cases = {
        {"on time", 100, 100, 10, noGap, 110, 0},
        {"late by three intervals of its own", 100, 130, 10, noGap, 110, 0},
        {"late by a second less than catching up allows", 100, 100 + kCatchUpSeconds - 1, 1, noGap, 101, 0},
        {"late by as much as catching up allows", 100, 100 + kCatchUpSeconds, 1, noGap, 161, 60},
        {"due before a gap ended", 100, 135, 10, 134, 140, 3},
        {"due when a gap ended", 134, 135, 1, 134, 135, 0},
        {"a gap shorter than the interval drops nothing", 100, 105, 10, 104, 110, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPlace place = PlaceAfterStart(c.due, c.interval, c.now, c.gapEnd);
        EXPECT_EQ(place.next, c.next);
        EXPECT_EQ(place.dropped, c.dropped);
    }
    EXPECT_FALSE(WaitWasGap(1000, 1000 + kGapSlackMilliseconds));
    EXPECT_TRUE(WaitWasGap(1000, 1001 + kGapSlackMilliseconds));
    // The slack, written out, so that a change of it shows: two seconds past the wait asked.
    EXPECT_FALSE(WaitWasGap(1000, 3000));
    EXPECT_TRUE(WaitWasGap(1000, 3001));
    EXPECT_FALSE(WaitWasGap(60000, 200));
}

// Known tasks as lists: a unit, keys, next-run times (0 each when not given) and
// the run-once tasks that ran.
class KeyList : public KnownPlaces {
public:
    explicit KeyList(std::vector<TaskKey> keys, std::vector<int64_t> nextRuns = {}, int32_t unit = 60,
                     std::vector<bool> ran = {})
        : keys_(std::move(keys)), nextRuns_(std::move(nextRuns)), ran_(std::move(ran)), unit_(unit) {
        nextRuns_.resize(keys_.size(), 0);
        ran_.resize(keys_.size(), false);
    }
    int32_t Unit() const override { return unit_; }
    int32_t Splay() const override { return 0; }
    int Count() const override { return static_cast<int>(keys_.size()); }
    TaskKey Key(int i) const override { return keys_[static_cast<size_t>(i)]; }
    int64_t NextRun(int i) const override { return nextRuns_[static_cast<size_t>(i)]; }
    bool HasRun(int i) const override { return ran_[static_cast<size_t>(i)]; }

private:
    std::vector<TaskKey> keys_;
    std::vector<int64_t> nextRuns_;
    std::vector<bool> ran_;
    int32_t unit_;
};

// Pairing: periodic tasks by interval, delay and command, B tasks by command alone,
// I tasks never; each known task once, in order.
TEST(TaskPlace, TasksPairWithUnchangedKnownTasksInOrder) {
    const TaskKey a{TaskKind::kPeriodic, 60, 0, "a"};
    const KeyList known({a, a, {TaskKind::kBoot, 0, 240, "b"}, {TaskKind::kEveryLoad, 0, 0, "i"},
                         {TaskKind::kPeriodic, 60, 60, "c"}});
    struct Case {
        const char* name;
        std::vector<TaskKey> tasks;
        std::vector<int> pairs;
    };
    const std::vector<Case> cases = {
        {"duplicates in order, a third one new", {a, a, a}, {0, 1, -1}},
        {"interval changed", {{TaskKind::kPeriodic, 120, 0, "a"}}, {-1}},
        {"delay changed", {{TaskKind::kPeriodic, 60, 60, "a"}}, {-1}},
        {"command changed", {{TaskKind::kPeriodic, 60, 0, "z"}}, {-1}},
        {"B by its command, whatever its delay", {{TaskKind::kBoot, 0, 5, "b"}}, {2}},
        {"a periodic task never pairs with a B task", {{TaskKind::kPeriodic, 60, 240, "b"}}, {-1}},
        {"I never pairs", {{TaskKind::kEveryLoad, 0, 0, "i"}}, {-1}},
        {"order of the file does not matter", {{TaskKind::kPeriodic, 60, 60, "c"}, a}, {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePairing pairing(known);
        std::vector<int> pairs;
        for (const TaskKey& task : c.tasks) pairs.push_back(pairing.Pair(task));
        EXPECT_EQ(pairs, c.pairs);
    }
}

}  // namespace

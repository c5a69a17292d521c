// The state file: its text as written from a schedule, the reader that takes all
// of a well-formed file or nothing, and the system's whole-file replace.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "foundation/console.h"
#include "foundation/limits.h"
#include "platform/file_system.h"
#include "scheduler/metrics_format.h"
#include "scheduler/state_format.h"
#include "scheduler/state_reader.h"
#include "scheduler/state_texts.h"
#include "scheduler/task_digest.h"
#include "scheduler/task_table.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {

// A well-formed file of three tasks; the malformed cases below each spoil one line of it.
const std::vector<std::string> kGoodLines = {
    "morvane state 1",
    "schedule /opt/my tools/morvane.ini",
    "stamps 1 2 73",
    "unit 60",
    "loaded 1797790000",
    "writer 4242 service",
    "tasks 3",
    "task P 3600 60 - 1797790060 1797793660 /opt/my tools/backup.sh --all, now",
    "task B 0 0 pending never 1797790000 /opt/my tools/boot.sh",
    "task I 0 120 done 1797790120 1797790120 /opt/my tools/load.sh",
    "end",
};

// The last line gets its end too, so the joined text closes with "end" and a line break; the cases
// below cut text off from there.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// kGoodLines with line n (from 1) replaced; an empty replacement drops it.
std::string Spoil(int n, const std::string& replacement) {
    std::vector<std::string> lines = kGoodLines;
    if (replacement.empty()) {
        lines.erase(lines.begin() + (n - 1));
    } else {
        lines[n - 1] = replacement;
    }
    return Join(lines);
}

// kGoodLines with line inserted before line n (from 1).
std::string Insert(int n, const std::string& line) {
    std::vector<std::string> lines = kGoodLines;
    lines.insert(lines.begin() + (n - 1), line);
    return Join(lines);
}

// Returns 0 when the text is accepted, otherwise the number, from 1, of the line at fault. The
// length goes along with the pointer, so a zero byte inside the text does not end it early.
int Parse(const std::string& text, StateRecord* record) {
    return ParseState(text.data(), static_cast<int>(text.size()), record);
}

TEST(StateFileTest, ReadsEveryFieldOfAWellFormedFile) {
    StateRecord record;
    ASSERT_EQ(Parse(Join(kGoodLines), &record), 0);
    EXPECT_STREQ(record.schedulePath.CStr(), "/opt/my tools/morvane.ini");
    // The stamps line "1 2 73" fills these three in order: creation, last write, size.
    EXPECT_EQ(record.header.creation, 1u);
    EXPECT_EQ(record.header.lastWrite, 2u);
    EXPECT_EQ(record.header.size, 73u);
    EXPECT_EQ(record.header.unit, 60);
    EXPECT_EQ(record.header.loadTime, 1797790000);
    EXPECT_EQ(record.header.writerId, 4242u);
    EXPECT_TRUE(record.header.serviceMode);
    ASSERT_EQ(record.Count(), 3);
    const StateTask& periodic = record.Task(0);
    EXPECT_EQ(periodic.kind, 'P');
    EXPECT_EQ(periodic.interval, 3600);
    EXPECT_EQ(periodic.delay, 60);
    EXPECT_TRUE(periodic.started);
    EXPECT_EQ(periodic.lastStart, 1797790060);
    // One interval after the last start: 1797790060 + 3600 = 1797793660.
    EXPECT_EQ(periodic.nextStart, 1797793660);
    // The command is the whole rest of the line. Its blanks and its comma belong to it, so a
    // reader that split the line at every blank would lose part of it.
    EXPECT_STREQ(record.Command(0), "/opt/my tools/backup.sh --all, now");
    EXPECT_EQ(record.Task(1).kind, 'B');
    EXPECT_TRUE(record.Task(1).pending);
    // "never" in the place of the last start reads back as not started, separately from the
    // pending word before it.
    EXPECT_FALSE(record.Task(1).started);
    EXPECT_EQ(record.Task(2).kind, 'I');
    EXPECT_FALSE(record.Task(2).pending);
    EXPECT_EQ(record.Task(2).delay, 120);
}

// What a tolerant reader accepts: line ends of a Windows tool, empty lines, and
// lines a later writer of the same version may add.
TEST(StateFileTest, AcceptsCrLfEmptyLinesAndUnknownLines) {
    std::vector<std::string> added = kGoodLines;
    added.insert(added.begin() + 3, "");
    // The first insertion has already moved the later lines down, so index 8 falls between "tasks
    // 3" and the first task. The unknown line must not count as one of the three tasks announced.
    added.insert(added.begin() + 8, "checksum 12345");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"CR LF line ends", Join(kGoodLines, "\r\n")},
        {"an empty line and an unknown line", Join(added)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        StateRecord record;
        EXPECT_EQ(Parse(c.second, &record), 0);
        EXPECT_EQ(record.Count(), 3);
        EXPECT_STREQ(record.Command(0), "/opt/my tools/backup.sh --all, now");
    }
}

// The starts a periodic task dropped after gaps follow its line; a task without
// that line dropped none.
TEST(StateFileTest, ReadsTheStartsAPeriodicTaskDropped) {
    StateRecord record;
    ASSERT_EQ(Parse(Insert(9, "dropped 14399"), &record), 0);
    ASSERT_EQ(record.Count(), 3);
    EXPECT_EQ(record.Task(0).dropped, 14399);
    EXPECT_EQ(record.Task(1).dropped, 0);
    ASSERT_EQ(Parse(Join(kGoodLines), &record), 0);
    EXPECT_EQ(record.Task(0).dropped, 0);
}

// Any fault refuses the whole file, at the first line at fault, and leaves the record empty.
TEST(StateFileTest, RefusesAMalformedFileWhole) {
    std::string nul = Join(kGoodLines);
    nul[nul.find("backup")] = '\0';
    const std::string good = Join(kGoodLines);
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const std::vector<Case> cases = {
        {"empty file", "", 1},
        {"a later version", Spoil(1, "morvane state 3"), 1},
        {"no version before the first", Spoil(1, "morvane state 0"), 1},
        {"no version line", Spoil(1, "schedule /x"), 1},
        {"cut short before end", good.substr(0, good.find("end\n")), 11},
        {"cut short inside a line", good.substr(0, good.find(" /opt/my tools/load.sh")), 10},
        {"no line end after end", good.substr(0, good.size() - 1), 11},
        {"a line after end", good + "unit 60\n", 12},
        {"no stamps line", Spoil(3, ""), 3},
        {"two unit lines", Spoil(5, "unit 60"), 5},
        {"unit out of range", Spoil(4, "unit 86401"), 4},
        {"stamp not a number", Spoil(3, "stamps 1 x 73"), 3},
        {"stamp negative", Spoil(3, "stamps 1 -2 73"), 3},
        {"writer mode unknown", Spoil(6, "writer 4242 daemon"), 6},
        {"more tasks than lines", Spoil(7, "tasks 4"), 11},
        {"fewer tasks than lines", Spoil(7, "tasks 2"), 10},
        {"unknown kind", Spoil(8, "task X 3600 60 - 1 2 /x"), 8},
        {"periodic without interval", Spoil(8, "task P 0 60 - 1 2 /x"), 8},
        {"interval over a week", Spoil(8, "task P 604801 60 - 1 2 /x"), 8},
        {"run-once with an interval", Spoil(9, "task B 60 0 pending never 2 /x"), 9},
        {"pending word of another kind", Spoil(8, "task P 3600 60 pending 1 2 /x"), 8},
        {"pending word unknown", Spoil(9, "task B 0 0 maybe never 2 /x"), 9},
        {"last start not a number", Spoil(8, "task P 3600 60 - soon 2 /x"), 8},
        {"no command", Spoil(8, "task P 3600 60 - 1 2"), 8},
        {"number with trailing letters", Spoil(8, "task P 3600s 60 - 1 2 /x"), 8},
        {"line starting with a blank", Spoil(4, " unit 60"), 4},
        {"a zero byte", nul, 8},
        {"line longer than a reader takes", Spoil(2, "schedule /" + std::string(kStateLineSize, 'x')), 2},
        {"dropped starts before any task", Insert(8, "dropped 3"), 8},
        {"dropped starts of a run-once task", Insert(10, "dropped 3"), 10},
        {"dropped starts twice",
         [] {
             std::vector<std::string> lines = kGoodLines;
             lines.insert(lines.begin() + 8, {"dropped 3", "dropped 4"});
             return Join(lines);
         }(),
         10},
        {"no dropped starts written as none", Insert(9, "dropped 0"), 9},
        {"dropped starts not a number", Insert(9, "dropped some"), 9},
        {"dropped starts with more after", Insert(9, "dropped 3 4"), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateRecord record;
        EXPECT_EQ(Parse(c.text, &record), c.line);
        EXPECT_EQ(record.Count(), 0);
        EXPECT_STREQ(record.schedulePath.CStr(), "");
    }
}

// The digests follow the writer's line; a file without them reads as before, with none.
TEST(StateFileTest, ReadsTheDigestsAfterTheWritersLine) {
    const std::string file(64, 'a');
    const std::string variant = "0123456789abcdef" + std::string(48, 'f');
    StateRecord record;
    ASSERT_EQ(Parse(Insert(7, "digests " + file + " " + variant), &record), 0);
    EXPECT_EQ(record.header.fileDigest, file);
    EXPECT_EQ(record.header.variantDigest, variant);
    EXPECT_EQ(record.Count(), 3);
    ASSERT_EQ(Parse(Join(kGoodLines), &record), 0);
    EXPECT_STREQ(record.header.fileDigest, "");
    EXPECT_STREQ(record.header.variantDigest, "");
}

TEST(StateFileTest, RefusesDigestsOutOfTheirPlaceOrForm) {
    const std::string digest(64, 'c');
    struct Case {
        const char* name;
        int before;  // the line of kGoodLines the digests' line goes before, from 1
        std::string line;
    };
    const std::vector<Case> cases = {
        {"before the writer's line", 6, "digests " + digest + " " + digest},
        {"after the task count", 8, "digests " + digest + " " + digest},
        {"one digest", 7, "digests " + digest},
        {"three words", 7, "digests " + digest + " " + digest + " " + digest},
        {"63 digits", 7, "digests " + digest.substr(1) + " " + digest},
        {"65 digits", 7, "digests " + digest + " " + digest + "c"},
        {"upper case", 7, "digests " + std::string(64, 'C') + " " + digest},
        {"not hexadecimal", 7, "digests " + digest + " " + std::string(64, 'g')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateRecord record;
        EXPECT_EQ(Parse(Insert(c.before, c.line), &record), c.before);
        EXPECT_EQ(record.Count(), 0);
    }
}

// Version 2: after each task's other lines, its last end, its running process and
// its counts, each once, in that order.
TEST(StateFileTest, ReadsEachTasksOutcomeOfVersion2) {
    std::vector<std::string> lines = kGoodLines;
    lines[0] = "morvane state 2";
    lines.insert(lines.begin() + 8, {"dropped 2", "ended signal 9 61000", "running 4321 998877 1797790060",
                                     "counts 5 1 3 2"});
    lines.insert(lines.begin() + 13, "ended unknown 0 -1");
    lines.insert(lines.begin() + 15, "ended exit -3 7");
    StateRecord record;
    ASSERT_EQ(Parse(Join(lines), &record), 0) << Join(lines);
    ASSERT_EQ(record.Count(), 3);
    const TaskOutcome& periodic = record.Task(0).outcome;
    EXPECT_EQ(record.Task(0).dropped, 2);
    EXPECT_TRUE(periodic.ended && periodic.statusKnown && periodic.bySignal);
    EXPECT_EQ(periodic.code, 9);
    EXPECT_EQ(periodic.durationMilliseconds, 61000);
    EXPECT_EQ(periodic.running.id, 4321u);
    EXPECT_EQ(periodic.running.startedAt, 998877);
    EXPECT_EQ(periodic.runningSince, 1797790060);
    EXPECT_EQ(periodic.starts, 5);
    EXPECT_EQ(periodic.failedEnds, 1);
    EXPECT_EQ(periodic.skips, 3);
    EXPECT_EQ(periodic.failedStarts, 2);
    EXPECT_TRUE(record.Task(1).outcome.ended);
    EXPECT_FALSE(record.Task(1).outcome.statusKnown);
    EXPECT_EQ(record.Task(1).outcome.durationMilliseconds, -1);
    EXPECT_FALSE(record.Task(2).outcome.bySignal);
    EXPECT_EQ(record.Task(2).outcome.code, -3);
    EXPECT_FALSE(record.Task(2).outcome.Running());

    // Version 1 holds none.
    ASSERT_EQ(Parse(Join(kGoodLines), &record), 0);
    EXPECT_FALSE(record.Task(0).outcome.ended);
    EXPECT_FALSE(record.Task(0).outcome.Running());
}

TEST(StateFileTest, RefusesAnOutcomeLineOutOfItsPlaceOrForm) {
    struct Case {
        const char* name;
        std::vector<std::string> after;  // inserted after the periodic task's line
        int line;  // the first at fault
    };
    const std::vector<Case> cases = {
        {"an end of an unknown kind", {"ended crash 3 7"}, 9},
        {"an end without its duration", {"ended exit 3"}, 9},
        {"an end with more after", {"ended exit 3 7 8"}, 9},
        {"a duration below -1", {"ended exit 3 -2"}, 9},
        {"two ends", {"ended exit 3 7", "ended exit 0 7"}, 10},
        {"a running process of id 0", {"running 0 1 2"}, 9},
        {"a running process without its start", {"running 12 1797790060"}, 9},
        {"the running process before the end", {"running 12 1 2", "ended exit 0 7"}, 10},
        {"negative counts", {"counts 1 -1 0 0"}, 9},
        {"three counts", {"counts 1 0 0"}, 9},
        {"the counts before the end", {"counts 1 0 0 0", "ended exit 0 7"}, 10},
        {"dropped starts after the end", {"ended exit 0 7", "dropped 3"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = kGoodLines;
        lines[0] = "morvane state 2";
        lines.insert(lines.begin() + 8, c.after.begin(), c.after.end());
        StateRecord record;
        EXPECT_EQ(Parse(Join(lines), &record), c.line);
        EXPECT_EQ(record.Count(), 0);
    }
    std::vector<std::string> beforeAnyTask = kGoodLines;
    beforeAnyTask.insert(beforeAnyTask.begin() + 7, "ended exit 0 7");
    StateRecord record;
    EXPECT_EQ(Parse(Join(beforeAnyTask), &record), 8);
}

// kGoodLines as a schedule with a splay writes them: the splay after the unit, and
// each task's offset after the task.
std::vector<std::string> SplayLines() {
    std::vector<std::string> lines = kGoodLines;
    lines.insert(lines.begin() + 4, "splay 600");
    lines.insert(lines.begin() + 9, "offset 599");
    lines.insert(lines.begin() + 11, "offset 0");
    lines.insert(lines.begin() + 13, "offset 17");
    return lines;
}

TEST(StateFileTest, ReadsTheSplayAndEachTasksOffset) {
    StateRecord record;
    ASSERT_EQ(Parse(Join(SplayLines()), &record), 0) << Join(SplayLines());
    EXPECT_EQ(record.header.unit, 60);
    EXPECT_EQ(record.header.splay, 600);
    ASSERT_EQ(record.Count(), 3);
    EXPECT_EQ(record.Task(0).offset, 599);
    EXPECT_EQ(record.Task(1).offset, 0);
    EXPECT_EQ(record.Task(2).offset, 17);
    EXPECT_STREQ(record.Command(0), "/opt/my tools/backup.sh --all, now");

    ASSERT_EQ(Parse(Join(kGoodLines), &record), 0);
    EXPECT_EQ(record.header.splay, 0);
    EXPECT_EQ(record.Task(0).offset, 0);

    // A periodic task's dropped starts follow its offset, as a writer with a splay puts them.
    std::vector<std::string> lines = SplayLines();
    lines.insert(lines.begin() + 10, "dropped 42");
    ASSERT_EQ(Parse(Join(lines), &record), 0) << Join(lines);
    EXPECT_EQ(record.Task(0).offset, 599);
    EXPECT_EQ(record.Task(0).dropped, 42);
}

TEST(StateFileTest, RefusesASplayOrAnOffsetOutOfItsPlaceOrRange) {
    struct Case {
        const char* name;
        int at;  // the line of SplayLines() replaced, from 1
        std::string replacement;
    };
    const std::vector<Case> cases = {
        {"a splay in the unit's place", 4, "splay 600"},
        {"splay over a week", 5, "splay 604801"},
        {"splay negative", 5, "splay -1"},
        {"splay not a number", 5, "splay ten"},
        {"an offset before any task", 8, "offset 3"},
        {"offset of a week", 10, "offset 604800"},
        {"offset with more after it", 10, "offset 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = SplayLines();
        lines[static_cast<size_t>(c.at - 1)] = c.replacement;
        StateRecord record;
        EXPECT_EQ(Parse(Join(lines), &record), c.at);
        EXPECT_EQ(record.Count(), 0);
    }
}

// The fake at its time 0, as the platform of a run whose clock starts there.
Platform AtTimeZero(FakePlatform& fake) {
    fake.now = 0;
    return fake.Interfaces();
}

class StateFileOnDiskTest : public ::testing::Test {
protected:
    // The schedule's clock starts at the fake's time 0, so that its seconds are the
    // calendar's; the fake then goes on from its own start.
    StateFileOnDiskTest() : run_(AtTimeZero(fake_)) {
        fake_.now = fakeStart_;
        fake_.executablePath = dir_.File("morvane.exe");
        path_ = dir_.File("morvane.state");
    }

    TempDir dir_;
    FakePlatform fake_;
    const int64_t fakeStart_ = fake_.now;
    TestRun run_;
    std::string path_;
};

// What the program writes from a schedule, it reads back as it was.
TEST_F(StateFileOnDiskTest, WhatIsWrittenFromAScheduleReadsBack) {
    const std::string ini = dir_.File("morvane.ini");
    WriteFile(ini, "unit=30\n+task=2,1,\"job one.exe\"\n+task=B,3,boot.exe\n+task=I,0,load.exe\n");
    fake_.now = 1797790000;
    RecordingSink sink;
    TaskTable table(sink, run_.platform, run_.clock);
    ASSERT_TRUE(table.Load(ini.c_str(), false));
    table.Flags(2) |= TaskTable::kHasRun;
    table.LastStart(2) = fake_.now;
    table.LastStart(0) = fake_.now - 5;

    StateHeader header;
    header.creation = 11;
    header.lastWrite = 0xFFFFFFFFFFFFFFFFull;
    header.size = 64;
    header.unit = table.Unit();
    header.loadTime = table.LoadTime() + 100;
    header.writerId = 0xFFFFFFFFu;
    header.serviceMode = false;
    Text text;
    ASSERT_TRUE(FormatState(table, ini.c_str(), header, 100, &text));
    WriteFile(path_, text.CStr());

    StateRecord record;
    StateReadResult result = ReadStateFile(run_.platform.files, path_.c_str(), &record);
    ASSERT_EQ(result.outcome, StateOutcome::kRead) << text.CStr();
    EXPECT_EQ(record.schedulePath.CStr(), ini);
    EXPECT_EQ(record.header.lastWrite, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(record.header.loadTime, 1797790100);
    EXPECT_EQ(record.header.writerId, 0xFFFFFFFFu);
    EXPECT_FALSE(record.header.serviceMode);
    ASSERT_EQ(record.Count(), 3);
    const char kinds[] = {'P', 'B', 'I'};
    const bool pending[] = {false, true, false};
    const bool started[] = {true, false, true};
    const int32_t delays[] = {30, 90, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.Task(i).kind, kinds[i]);
        EXPECT_EQ(record.Task(i).pending, pending[i]);
        EXPECT_EQ(record.Task(i).started, started[i]);
        EXPECT_EQ(record.Task(i).delay, delays[i]);
        EXPECT_EQ(record.Task(i).nextStart, table.NextRun(i) + 100);
        EXPECT_STREQ(record.Command(i), table.Commands().CStr(i));
    }
    EXPECT_EQ(record.Task(0).interval, 60);
    EXPECT_EQ(record.Task(0).lastStart, 1797790000 - 5 + 100);
    // Without digests in the header, no line for them.
    EXPECT_EQ(std::string(text.CStr()).find("digests"), std::string::npos);

    std::snprintf(header.fileDigest, sizeof header.fileDigest, "%s", table.FileDigest());
    std::snprintf(header.variantDigest, sizeof header.variantDigest, "%s", table.VariantDigest());
    Text withDigests;
    ASSERT_TRUE(FormatState(table, ini.c_str(), header, 100, &withDigests));
    WriteFile(path_, withDigests.CStr());
    ASSERT_EQ(ReadStateFile(run_.platform.files, path_.c_str(), &record).outcome, StateOutcome::kRead)
        << withDigests.CStr();
    EXPECT_STREQ(record.header.fileDigest, table.FileDigest());
    EXPECT_STREQ(record.header.variantDigest, table.VariantDigest());
    EXPECT_EQ(std::string(record.header.fileDigest).size(), 64u);
}

std::string OutcomeFamiliesOfUntouchedTasks(const std::string& job, const std::string& load);

// The metrics file from a schedule: the load, the info with its labels escaped, the
// task count, and each task's times under its id and line; a task without a time has
// no sample of it.
TEST_F(StateFileOnDiskTest, TheMetricsFileHoldsTheScheduleAndEachTasksTimes) {
    const std::string ini = dir_.File("morvane.ini");
    WriteFile(ini, "unit=30\n+task=2,1,job.exe\n+task=I,0,load.exe\n");
    fake_.now = 1797790000;
    RecordingSink sink;
    TaskTable table(sink, run_.platform, run_.clock);
    ASSERT_TRUE(table.Load(ini.c_str(), false));
    table.Flags(1) |= TaskTable::kHasRun;
    table.LastStart(1) = table.LoadTime();
    char job[kTaskIdSize];
    char load[kTaskIdSize];
    TaskId(table.Key(0), job);
    TaskId(table.Key(1), load);
    Text text;
    ASSERT_TRUE(FormatMetrics(table, "C:\\a \"b\"\nc.ini", 100, &text));
    const std::string loaded = std::to_string(table.LoadTime() + 100);
    EXPECT_EQ(std::string(text.CStr()),
              "# HELP morvane_schedule_load_timestamp_seconds When the schedule in use was loaded, in seconds since 1970.\n"
              "# TYPE morvane_schedule_load_timestamp_seconds gauge\n"
              "morvane_schedule_load_timestamp_seconds " + loaded + "\n"
              "# HELP morvane_schedule_info The schedule in use: its file, the digest of its bytes and of what this host "
              "runs.\n"
              "# TYPE morvane_schedule_info gauge\n"
              "morvane_schedule_info{path=\"C:\\\\a \\\"b\\\"\\nc.ini\",file_digest=\"" + std::string(table.FileDigest()) +
              "\",variant_digest=\"" + table.VariantDigest() + "\"} 1\n"
              "# HELP morvane_tasks The tasks of the schedule in use.\n"
              "# TYPE morvane_tasks gauge\n"
              "morvane_tasks 2\n"
              "# HELP morvane_task_last_start_timestamp_seconds The task's last start, in seconds since 1970; none before "
              "its first.\n"
              "# TYPE morvane_task_last_start_timestamp_seconds gauge\n"
              "morvane_task_last_start_timestamp_seconds{task=\"" + load + "\",line=\"3\"} " + loaded + "\n"
              "# HELP morvane_task_next_start_timestamp_seconds The task's next start, in seconds since 1970; none for a "
              "run-once task that ran.\n"
              "# TYPE morvane_task_next_start_timestamp_seconds gauge\n"
              "morvane_task_next_start_timestamp_seconds{task=\"" + job + "\",line=\"2\"} " +
                  std::to_string(table.NextRun(0) + 100) + "\n" +
                  OutcomeFamiliesOfUntouchedTasks(job, load));
    EXPECT_NE(std::string(job), load);
}

// The outcome families of two tasks that never ended: no exit, signal or duration
// sample; running 0 and every counter 0.
std::string OutcomeFamiliesOfUntouchedTasks(const std::string& job, const std::string& load) {
    auto both = [&](const std::string& name, const std::string& type, const std::string& help) {
        return "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + "{task=\"" + job +
               "\",line=\"2\"} 0\n" + name + "{task=\"" + load + "\",line=\"3\"} 0\n";
    };
    auto none = [](const std::string& name, const std::string& help) {
        return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n";
    };
    return none("morvane_task_last_exit_code",
                "The exit code of the task's last end; none before one, or for an end by a signal or of unknown "
                "status.") +
           none("morvane_task_last_exit_signal",
                "The signal that ended the task's last end; none unless a signal ended it.") +
           none("morvane_task_last_duration_seconds",
                "How long the task's last ended start ran, in seconds; none when not known.") +
           both("morvane_task_running", "gauge", "1 while the task's last start runs, else 0.") +
           both("morvane_task_starts_total", "counter",
                "The task's starts since the schedule's load (0 again at each load).") +
           both("morvane_task_nonzero_ends_total", "counter",
                "The task's ends with an exit code other than 0 or by a signal since the schedule's load (0 again at "
                "each load).") +
           both("morvane_task_skips_total", "counter",
                "The task's starts skipped while its previous start ran, since the schedule's load (0 again at each "
                "load).") +
           both("morvane_task_failed_starts_total", "counter",
                "The task's starts that failed since the schedule's load (0 again at each load).");
}

// Each task's last end and counts: an exit code (3), a signal (9), an end of unknown
// status, and none; the duration in seconds with its milliseconds, also below one
// second; the running task is 1 and keeps the end before it.
TEST_F(StateFileOnDiskTest, TheMetricsFileHoldsEachTasksLastEndAndCounts) {
    const std::string ini = dir_.File("morvane.ini");
    WriteFile(ini, "unit=30\n+task=2,1,exit3.exe\n+task=2,1,killed.exe\n+task=I,0,earlier.exe\n+task=B,0,never.exe\n");
    RecordingSink sink;
    TaskTable table(sink, run_.platform, run_.clock);
    ASSERT_TRUE(table.Load(ini.c_str(), false));
    TaskOutcome& exit3 = table.Outcome(0);
    exit3.ended = exit3.statusKnown = true;
    exit3.code = 3;
    exit3.durationMilliseconds = 12045;
    exit3.starts = 5;
    exit3.failedEnds = 2;
    exit3.skips = 7;
    exit3.failedStarts = 1;
    TaskOutcome& killed = table.Outcome(1);
    killed.ended = killed.statusKnown = killed.bySignal = true;
    killed.code = 9;
    killed.durationMilliseconds = 7;
    killed.running = StartedProcess{4242, 99};
    TaskOutcome& earlier = table.Outcome(2);
    earlier.ended = true;
    Text text;
    ASSERT_TRUE(FormatMetrics(table, ini.c_str(), 0, &text));
    const std::string metrics = text.CStr();
    std::string labels[4];
    for (int i = 0; i < 4; ++i) {
        char id[kTaskIdSize];
        TaskId(table.Key(i), id);
        labels[i] = std::string("{task=\"") + id + "\",line=\"" + std::to_string(i + 2) + "\"} ";
    }
    struct Row {
        const char* name;
        int task;
        const char* value;  // null: no sample
    };
    const Row rows[] = {
        {"morvane_task_last_exit_code", 0, "3"},        {"morvane_task_last_exit_code", 1, nullptr},
        {"morvane_task_last_exit_code", 2, nullptr},    {"morvane_task_last_exit_code", 3, nullptr},
        {"morvane_task_last_exit_signal", 0, nullptr},  {"morvane_task_last_exit_signal", 1, "9"},
        {"morvane_task_last_exit_signal", 2, nullptr},  {"morvane_task_last_duration_seconds", 0, "12.045"},
        {"morvane_task_last_duration_seconds", 1, "0.007"}, {"morvane_task_last_duration_seconds", 2, nullptr},
        {"morvane_task_last_duration_seconds", 3, nullptr}, {"morvane_task_running", 0, "0"},
        {"morvane_task_running", 1, "1"},               {"morvane_task_starts_total", 0, "5"},
        {"morvane_task_nonzero_ends_total", 0, "2"},    {"morvane_task_skips_total", 0, "7"},
        {"morvane_task_failed_starts_total", 0, "1"},   {"morvane_task_starts_total", 3, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " of task " + std::to_string(row.task));
        const std::string sample = "\n" + std::string(row.name) + labels[row.task];
        const size_t at = metrics.find(sample);
        if (!row.value) {
            EXPECT_EQ(at, std::string::npos) << metrics;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << metrics;
        EXPECT_EQ(metrics.substr(at + sample.size(), metrics.find('\n', at + 1) - at - sample.size()), row.value);
    }
}

// Each task's outcome is written after its other lines, and only what it has: a
// task that never started writes none of them, and its lines stay those of version 1.
TEST_F(StateFileOnDiskTest, EachTasksOutcomeIsWrittenAndReadsBack) {
    const std::string ini = dir_.File("morvane.ini");
    WriteFile(ini, "unit=30\n+task=2,1,job.exe\n+task=B,3,boot.exe\n+task=I,0,load.exe\n");
    RecordingSink sink;
    TaskTable table(sink, run_.platform, run_.clock);
    ASSERT_TRUE(table.Load(ini.c_str(), false));
    TaskOutcome& job = table.Outcome(0);
    job.ended = job.statusKnown = job.bySignal = true;
    job.code = 15;
    job.durationMilliseconds = 12345;
    job.running = StartedProcess{77, 123456789012LL};
    job.runningSince = table.LoadTime() + 4;
    job.starts = 3;
    job.failedEnds = 1;
    table.Outcome(2).ended = true;  // a status not known
    table.Outcome(2).starts = 1;
    StateHeader header;
    header.unit = table.Unit();
    Text text;
    ASSERT_TRUE(FormatState(table, ini.c_str(), header, 100, &text));
    const std::string written = text.CStr();
    const std::string jobLine = "job.exe\n";
    EXPECT_NE(written.find(jobLine + "ended signal 15 12345\nrunning 77 123456789012 " +
                           std::to_string(table.LoadTime() + 104) + "\ncounts 3 1 0 0\ntask B"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("boot.exe\ntask I"), std::string::npos) << written;
    EXPECT_NE(written.find("load.exe\nended unknown 0 -1\ncounts 1 0 0 0\nend\n"), std::string::npos) << written;
    EXPECT_EQ(written.compare(0, 16, "morvane state 2\n"), 0) << written;

    StateRecord record;
    ASSERT_EQ(Parse(written, &record), 0) << written;
    EXPECT_EQ(record.Task(0).outcome.running.startedAt, 123456789012LL);
    EXPECT_EQ(record.Task(0).outcome.code, 15);
    EXPECT_EQ(record.Task(0).outcome.runningSince, table.LoadTime() + 104);
}

// A schedule with a splay writes it after the unit and each offset after its task;
// one without writes neither line, as before.
TEST_F(StateFileOnDiskTest, TheSplayAndTheOffsetsAreWrittenOnlyWithASplay) {
    const std::string ini = dir_.File("morvane.ini");
    const std::string tasks = "+task=2,1,job.exe\n+task=B,3,boot.exe\n";
    fake_.now = 1797790000;
    for (const std::string& head : {std::string("unit=30\n"), std::string("unit=30\nsplay=20\n")}) {
        SCOPED_TRACE(head);
        WriteFile(ini, head + tasks);
        RecordingSink sink;
        TaskTable table(sink, run_.platform, run_.clock);
        ASSERT_TRUE(table.Load(ini.c_str(), false));
        StateHeader header;
        header.unit = table.Unit();
        header.splay = table.Splay();
        Text text;
        ASSERT_TRUE(FormatState(table, ini.c_str(), header, 0, &text));
        const std::string written = text.CStr();
        const std::string task0 = "task P 60 30 - never " + std::to_string(table.NextRun(0)) + " " +
                                  table.Commands().CStr(0) + "\n";
        const std::string task1 = "task B 0 90 pending never " + std::to_string(table.NextRun(1)) + " " +
                                  table.Commands().CStr(1) + "\n";
        if (table.Splay() == 0) {
            EXPECT_NE(written.find("unit 30\nloaded "), std::string::npos) << written;
            EXPECT_NE(written.find(task0 + task1 + "end\n"), std::string::npos) << written;
            EXPECT_EQ(written.find("splay"), std::string::npos) << written;
            EXPECT_EQ(written.find("offset"), std::string::npos) << written;
        } else {
            EXPECT_EQ(table.Splay(), 600);
            EXPECT_NE(written.find("unit 30\nsplay 600\nloaded "), std::string::npos) << written;
            EXPECT_NE(written.find(task0 + "offset " + std::to_string(table.Offset(0)) + "\n" + task1 + "offset " +
                                   std::to_string(table.Offset(1)) + "\nend\n"),
                      std::string::npos)
                << written;
        }
        StateRecord record;
        ASSERT_EQ(ParseState(written.data(), static_cast<int>(written.size()), &record), 0);
        EXPECT_EQ(record.header.splay, table.Splay());
        ASSERT_EQ(record.Count(), 2);
        EXPECT_EQ(record.Task(0).offset, table.Offset(0));
        EXPECT_EQ(record.Task(1).offset, table.Offset(1));
    }
}

// Missing is told apart from unreadable (a directory in its place, opened as the
// system opens it) and from malformed.
TEST_F(StateFileOnDiskTest, MissingUnreadableAndMalformedAreToldApart) {
    StateRecord record;
    EXPECT_EQ(ReadStateFile(run_.platform.files, path_.c_str(), &record).outcome, StateOutcome::kMissing);

    WriteFile(path_, Spoil(4, "unit none"));
    StateReadResult malformed = ReadStateFile(run_.platform.files, path_.c_str(), &record);
    EXPECT_EQ(malformed.outcome, StateOutcome::kMalformed);
    EXPECT_EQ(malformed.line, 4);

    const std::string directory = dir_.File("directory.state");
    std::filesystem::create_directory(directory);
    StateReadResult unreadable = ReadStateFile(SystemPlatform().files, directory.c_str(), &record);
    EXPECT_EQ(unreadable.outcome, StateOutcome::kUnreadable);
    EXPECT_NE(unreadable.error, 0u);
}

// A state file of `tasks` tasks with every line at the longest a reader takes,
// then unknown lines of that length (a later writer's) before its end line, as
// many as `padding`.
std::string LongestLinesState(int tasks, int padding) {
    auto fill = [](std::string line) {
        line.resize(kStateLineSize - 1, 'x');
        return line + "\n";
    };
    std::string text = "morvane state 1\n" + fill("schedule /") + "stamps 1 2 3\nunit 60\nloaded 1\nwriter 7 service\n" +
                       "tasks " + std::to_string(tasks) + "\n";
    for (int i = 0; i < tasks; ++i) text += fill("task P 60 0 - never 60 /");
    for (int i = 0; i < padding; ++i) text += fill("later ");
    return text + "end\n";
}

// Lines before the padding in LongestLinesState: the version, the header, the tasks.
int LinesBeforePadding(int tasks) {
    return 7 + tasks;
}

// A file larger than the largest a writer makes is refused, at the line that runs
// past that size, without being read whole; up to that size it is read.
TEST_F(StateFileOnDiskTest, AFileLargerThanAnyTheWriterMakesIsRefusedAtTheLineThatPassesIt) {
    // Every line of the longest, 1024 tasks: the largest file but for short header lines.
    const std::string largest = LongestLinesState(kMaxTasks, 0);
    // Padded to exactly the limit: six later lines of the longest and a seventh that fills up.
    std::string atLimit = LongestLinesState(kMaxTasks, 6);
    const std::string filler = "later " + std::string(kStateFileSizeLimit - atLimit.size() - 7, 'y') + "\n";
    atLimit.insert(atLimit.size() - 4, filler);
    // One later line more: the limit falls inside it.
    const std::string pastLimit = atLimit.substr(0, atLimit.size() - 4) + "later\nend\n";
    ASSERT_EQ(atLimit.size(), static_cast<size_t>(kStateFileSizeLimit));
    struct Case {
        const char* name;
        std::string text;
        uint64_t sparseSize;  // when not 0, the file is stretched to this size with a hole
        StateOutcome outcome;
        int line;
    };
    const std::vector<Case> cases = {
        {"the largest the writer makes", largest, 0, StateOutcome::kRead, 0},
        {"later lines up to the limit", atLimit, 0, StateOutcome::kRead, 0},
        {"one later line more", pastLimit, 0, StateOutcome::kMalformed, LinesBeforePadding(kMaxTasks) + 7 + 1},
        // The limit holds 1032 lines of the longest; three come before the later
        // lines, and the short ones push the 1029th later line past it.
        {"short tasks, later lines far past the limit", LongestLinesState(2, 3000), 0, StateOutcome::kMalformed,
         LinesBeforePadding(2) + kMaxTasks + kStateHeaderLines - 3},
        // 3 GiB, as a disk full of zeros would give: refused after the limit's bytes.
        {"the largest file and a hole to 3 GiB", largest, 3ull << 30, StateOutcome::kMalformed,
         LinesBeforePadding(kMaxTasks) + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path_, c.text);
        if (c.sparseSize) std::filesystem::resize_file(path_, c.sparseSize);
        StateRecord record;
        StateReadResult result = ReadStateFile(run_.platform.files, path_.c_str(), &record);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(record.Count(), c.outcome == StateOutcome::kRead ? kMaxTasks : 0);
        std::filesystem::remove(path_);
    }
}

// The schedule's path goes into the file up to the longest path of any system the
// program runs on; a path a reader would refuse is not written at all.
TEST_F(StateFileOnDiskTest, ASchedulePathUpToTheLongestIsWrittenAndReadsBack) {
    const std::string ini = dir_.File("morvane.ini");
    WriteFile(ini, "unit=60\n+task=1,0,job.exe\n");
    RecordingSink sink;
    TaskTable table(sink, run_.platform, run_.clock);
    ASSERT_TRUE(table.Load(ini.c_str(), false));
    struct Case {
        int length;
        bool written;
    };
    const std::vector<Case> cases = {
        {260, true},
        {2100, true},
        {kLongPathSize - 1, true},
        {kStateLineSize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string schedule = "/" + std::string(static_cast<size_t>(c.length - 1), 'd');
        Text text;
        StateHeader header;
        header.unit = 60;
        ASSERT_EQ(FormatState(table, schedule.c_str(), header, 0, &text), c.written);
        if (!c.written) continue;
        StateRecord record;
        ASSERT_EQ(ParseState(text.CStr(), text.Length(), &record), 0);
        EXPECT_EQ(record.schedulePath.CStr(), schedule);
        EXPECT_EQ(record.Count(), 1);
    }
}

class FileReplaceTest : public ::testing::Test {
protected:
    // path_ needs dir_, and temporary_ needs path_. Initialisation follows the order of
    // declaration below, so reordering the members would use one before it is built.
    FileReplaceTest() : path_(dir_.File("morvane.state")), temporary_(path_ + kReplaceTemporarySuffix) {}

    // Calls the system's file system directly, with no fake between, so these tests act on real
    // files.
    bool Replace(const std::string& text, uint32_t* error) {
        return SystemFileSystem().ReplaceFile(path_.c_str(), text.data(), text.size(), error);
    }

    TempDir dir_;
    std::string path_;
    std::string temporary_;
};

// A first write, a rewrite, and a write over a temporary file that a crash left behind.
TEST_F(FileReplaceTest, ReplacesTheFileAndALeftoverTemporaryFile) {
    uint32_t error = 0;
    ASSERT_TRUE(Replace("first\n", &error)) << error;
    EXPECT_EQ(ReadFile(path_), "first\n");
    WriteFile(temporary_, "a longer leftover of a write that never finished\n");
    ASSERT_TRUE(Replace("second\n", &error)) << error;
    EXPECT_EQ(ReadFile(path_), "second\n");
    EXPECT_FALSE(FileExists(temporary_));
}

// The system's lock: one holder at a time, also within one process (two opens of
// the file are two holders), free again once released; a lock whose file cannot
// be made is no lock.
TEST(FileLockTest, OneHolderAtATimeUntilItReleases) {
    TempDir dir;
    const std::string path = dir.File("morvane.state.lock");
    FileSystem& system = SystemFileSystem();
    LockHandle first = kNoLock;
    LockHandle second = kNoLock;
    uint32_t error = 0;
    ASSERT_EQ(system.TakeLock(path.c_str(), &first, &error), LockOutcome::kTaken) << error;
    EXPECT_NE(first, kNoLock);
    EXPECT_EQ(system.TakeLock(path.c_str(), &second, &error), LockOutcome::kHeld);
    EXPECT_EQ(second, kNoLock);
    system.ReleaseLock(first);
    ASSERT_EQ(system.TakeLock(path.c_str(), &second, &error), LockOutcome::kTaken) << error;
    system.ReleaseLock(second);

    const std::string nowhere = dir.File("missing") + PathSeparator() + "morvane.state.lock";
    error = 0;
    EXPECT_EQ(system.TakeLock(nowhere.c_str(), &first, &error), LockOutcome::kFailed);
    EXPECT_EQ(first, kNoLock);
    EXPECT_NE(error, 0u);
}

#if !defined(_WIN32)
// Readable by whoever can read the schedule, whatever the umask of the process.
TEST_F(FileReplaceTest, ModeIsReadableByAllUnderANarrowUmask) {
    mode_t previous = umask(077);
    uint32_t error = 0;
    bool replaced = Replace("state\n", &error);
    umask(previous);
    ASSERT_TRUE(replaced) << error;
    struct stat status;
    ASSERT_EQ(stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// A write that fails half-way (the file-size limit reached after part of the text)
// leaves the old file as it was and no temporary file.
TEST_F(FileReplaceTest, WriteFailingHalfWayLeavesTheOldFile) {
    uint32_t error = 0;
    ASSERT_TRUE(Replace("old state\n", &error));
    const std::string large(64 * 1024, 'x');
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    struct rlimit previousLimit;
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    struct rlimit limit = previousLimit;
    limit.rlim_cur = 16 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool replaced = Replace(large, &error);
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(error, static_cast<uint32_t>(EFBIG));
    EXPECT_EQ(ReadFile(path_), "old state\n");
    EXPECT_FALSE(FileExists(temporary_));
}
#else
// A replace that fails at its last step (another program holds the file open
// without letting it be deleted) leaves the old file as it was and no temporary file.
TEST_F(FileReplaceTest, ReplaceFailingAtTheRenameLeavesTheOldFile) {
    uint32_t error = 0;
    ASSERT_TRUE(Replace("old state\n", &error));
    HANDLE holder = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    bool replaced = Replace(std::string(64 * 1024, 'x'), &error);
    CloseHandle(holder);
    EXPECT_FALSE(replaced);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(ReadFile(path_), "old state\n");
    EXPECT_FALSE(FileExists(temporary_));
}

// Another program holds the state file, or a temporary file left behind, open without
// sharing what the replace needs: the replace fails with a refusal that the platform
// calls held (the rename itself is refused as access denied), and the reader meets
// the same hold. The old file stays.
TEST_F(FileReplaceTest, ReplaceThatAHolderRefusesFailsAsHeld) {
    struct Case {
        const char* name;
        bool holdTemporary;
        DWORD share;
        bool readRefused;
    };
    const std::vector<Case> cases = {
        {"state file, sharing nothing", false, 0, true},
        {"state file, sharing reading and writing but not deletion", false, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false},
        {"leftover temporary file, sharing nothing", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t error = 0;
        ASSERT_TRUE(Replace("old state\n", &error)) << error;
        if (c.holdTemporary) WriteFile(temporary_, "leftover\n");
        const std::string& held = c.holdTemporary ? temporary_ : path_;
        HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        error = 0;
        bool replaced = Replace("new state\n", &error);
        StateRecord record;
        StateReadResult read = ReadStateFile(SystemPlatform().files, path_.c_str(), &record);
        CloseHandle(holder);
        EXPECT_FALSE(replaced);
        EXPECT_TRUE(SystemFileSystem().HeldByAnotherProcess(error)) << error;
        EXPECT_EQ(read.outcome == StateOutcome::kUnreadable && SystemFileSystem().HeldByAnotherProcess(read.error),
                  c.readRefused)
            << read.error;
        EXPECT_EQ(ReadFile(path_), "old state\n");
        ASSERT_TRUE(Replace("new state\n", &error)) << error;
        EXPECT_EQ(ReadFile(path_), "new state\n");
        EXPECT_FALSE(FileExists(temporary_));
    }
}
#endif

}  // namespace

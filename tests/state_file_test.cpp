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
#include "platform/file_system.h"
#include "scheduler/state_format.h"
#include "scheduler/state_reader.h"
#include "scheduler/task_table.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"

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

int Parse(const std::string& text, StateRecord* record) {
    return ParseState(text.data(), static_cast<int>(text.size()), record);
}

TEST(StateFileTest, ReadsEveryFieldOfAWellFormedFile) {
    StateRecord record;
    ASSERT_EQ(Parse(Join(kGoodLines), &record), 0);
    EXPECT_STREQ(record.schedulePath.CStr(), "/opt/my tools/morvane.ini");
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
    EXPECT_EQ(periodic.nextStart, 1797793660);
    EXPECT_STREQ(record.Command(0), "/opt/my tools/backup.sh --all, now");
    EXPECT_EQ(record.Task(1).kind, 'B');
    EXPECT_TRUE(record.Task(1).pending);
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
        {"another version", Spoil(1, "morvane state 2"), 1},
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
        {"line longer than a reader takes", Spoil(2, "schedule /" + std::string(3000, 'x')), 2},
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

class StateFileOnDiskTest : public ::testing::Test {
protected:
    StateFileOnDiskTest() : scoped_(fake_) {
        fake_.executablePath = dir_.File("morvane.exe");
        path_ = dir_.File("morvane.state");
    }

    TempDir dir_;
    FakePlatform fake_;
    ScopedPlatform scoped_;
    std::string path_;
};

// What the program writes from a schedule, it reads back as it was.
TEST_F(StateFileOnDiskTest, WhatIsWrittenFromAScheduleReadsBack) {
    const std::string ini = dir_.File("morvane.ini");
    WriteFile(ini, "unit=30\n+task=2,1,\"job one.exe\"\n+task=B,3,boot.exe\n+task=I,0,load.exe\n");
    fake_.now = 1797790000;
    RecordingSink sink;
    TaskTable table(sink);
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
    StateReadResult result = ReadStateFile(path_.c_str(), &record);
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
}

// Missing is told apart from unreadable (a directory in its place, opened as the
// system opens it) and from malformed.
TEST_F(StateFileOnDiskTest, MissingUnreadableAndMalformedAreToldApart) {
    StateRecord record;
    EXPECT_EQ(ReadStateFile(path_.c_str(), &record).outcome, StateOutcome::kMissing);

    WriteFile(path_, Spoil(4, "unit none"));
    StateReadResult malformed = ReadStateFile(path_.c_str(), &record);
    EXPECT_EQ(malformed.outcome, StateOutcome::kMalformed);
    EXPECT_EQ(malformed.line, 4);

    const std::string directory = dir_.File("directory.state");
    std::filesystem::create_directory(directory);
    StateReadResult unreadable;
    {
        ScopedFileSystem system(SystemFileSystem());
        unreadable = ReadStateFile(directory.c_str(), &record);
    }
    EXPECT_EQ(unreadable.outcome, StateOutcome::kUnreadable);
    EXPECT_NE(unreadable.error, 0u);
}

class FileReplaceTest : public ::testing::Test {
protected:
    FileReplaceTest() : path_(dir_.File("morvane.state")), temporary_(path_ + kReplaceTemporarySuffix) {}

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
#endif

}  // namespace

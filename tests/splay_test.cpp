// The splay: each task's offset for each computer, as the README documents it, how
// evenly it spreads a fleet, and what a schedule with a splay starts, keeps and lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/load_settings.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "platform/path_rules.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/task_splay.h"
#include "scheduler/task_table.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"

namespace {

const char kBackup[] = "/opt/tools/backup.sh";
constexpr int32_t kWeek = 604800;

// Each value below is what `sha256sum` gives for the documented byte string, worked
// out in the shell, not by this program: the first 8 hex digits modulo the splay.
TEST(SplayOffsetTest, TheDocumentedHashOfNameKindIntervalDelayAndCommand) {
    struct Case {
        const char* name;
        const char* computer;
        TaskKey task;
        int32_t splay;
        int32_t offset;
    };
    const TaskKey base{TaskKind::kPeriodic, 3600, 0, kBackup};
    const std::vector<Case> cases = {
        {"the base task", "WEB01", base, kWeek, 479174},
        {"another computer", "WEB02", base, kWeek, 368002},
        {"a B task", "WEB01", {TaskKind::kBoot, 0, 0, kBackup}, kWeek, 329063},
        // Its digest begins with 9f: a number above 2^31, taken as unsigned.
        {"an I task", "WEB01", {TaskKind::kEveryLoad, 0, 0, kBackup}, kWeek, 493436},
        {"another interval", "WEB01", {TaskKind::kPeriodic, 7200, 0, kBackup}, kWeek, 225311},
        {"another delay", "WEB01", {TaskKind::kPeriodic, 3600, 60, kBackup}, kWeek, 299165},
        {"another command", "WEB01", {TaskKind::kPeriodic, 3600, 0, "/opt/tools/backup.sh -v"}, kWeek, 345696},
        {"a shorter splay", "WEB01", base, 600, 374},
        {"no name", "", base, 600, 333},
        {"a splay of one second", "WEB01", base, 1, 0},
        {"no splay", "WEB01", base, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplayOffset(c.computer, c.task, c.splay), c.offset);
        EXPECT_EQ(SplayOffset(c.computer, c.task, c.splay), c.offset) << "a second time";
    }
}

std::string HostName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "HOST%05d", i);
    return name;
}

// Small splays: every offset in [0, splay) is reached over a few hundred computers,
// and none outside it.
TEST(SplayOffsetTest, OffsetsFillTheirRangeToBothEdgesAndNoFurther) {
    const TaskKey task{TaskKind::kPeriodic, 3600, 0, kBackup};
    for (int32_t splay : {2, 3, 7}) {
        SCOPED_TRACE(splay);
        std::vector<int> seen(static_cast<size_t>(splay), 0);
        for (int i = 0; i < 500; ++i) {
            int32_t offset = SplayOffset(HostName(i).c_str(), task, splay);
            ASSERT_GE(offset, 0);
            ASSERT_LT(offset, splay);
            ++seen[static_cast<size_t>(offset)];
        }
        EXPECT_GT(seen.front(), 0);
        EXPECT_GT(seen.back(), 0);
    }
}

// 10,000 computers over a splay of 600 s in 10 buckets of 60 s: each holds 1,000 ± 100.
TEST(SplayOffsetTest, TenThousandComputersSpreadEvenlyOverTenBuckets) {
    const std::vector<TaskKey> tasks = {{TaskKind::kPeriodic, 3600, 0, kBackup},
                                        {TaskKind::kBoot, 0, 120, "C:\\Tools\\cleanup.exe"}};
    for (const TaskKey& task : tasks) {
        SCOPED_TRACE(task.command);
        std::vector<int> buckets(10, 0);
        for (int i = 0; i < 10000; ++i) {
            ++buckets[static_cast<size_t>(SplayOffset(HostName(i).c_str(), task, 600) / 60)];
        }
        for (size_t b = 0; b < buckets.size(); ++b) {
            EXPECT_GE(buckets[b], 900) << "bucket " << b;
            EXPECT_LE(buckets[b], 1100) << "bucket " << b;
        }
    }
}

// The table on the fake platform: the computer is TESTBOX, the clock stands at 1000.
class SplayTableTest : public ::testing::Test {
protected:
    SplayTableTest() {
        fake.executablePath = dir.File("morvane.exe");
        fake.now = 1000;
    }

    bool Load(const std::string& content, bool reload = false, const LoadSettings* settings = nullptr) {
        WriteFile(ini, content);
        return table.Load(ini.c_str(), reload, settings);
    }
    std::string Command(const std::string& name) const { return dir.Path() + PathSeparator() + name; }
    // The offset the documented hash gives task i of the table on computer.
    int32_t OffsetOf(int i, const char* computer = "TESTBOX") const {
        return SplayOffset(computer, table.Key(i), table.Splay());
    }

    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    const ScheduleClock clock = ClockFromTimeZero(fake);
    TempDir dir;
    std::string ini = dir.File("morvane.ini");
    RecordingSink sink;
    TaskTable table{sink, platform, clock};
};

// splay=N counts in the schedule's unit, wherever the unit's line stands; a value out
// of 0 to 604800 seconds is refused with its message and gives no splay.
TEST_F(SplayTableTest, SplayValuesInUnits) {
    struct Case {
        std::string content;
        int32_t splay;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", 0, ""},
        {"splay=0\n", 0, ""},
        {"splay=5\n", 300, ""},
        {"unit=1\nsplay=45\n", 45, ""},
        {"splay=5\nunit=2\n", 10, ""},
        {"unit=86400\nsplay=7\n", kWeek, ""},
        {"splay=abc\n", 0, ""},
        {"unit=86400\nsplay=8\n", 0, "Splay time error : [691200]sec : in command [8]\n"},
        {"splay=-1\n", 0, "Splay time error : [-60]sec : in command [-1]\n"},
        {"splay=99999999999\n", 0, "Splay time error : [2147483647]sec : in command [99999999999]\n"},
        // Both sides of the longest splay, to the second.
        {"unit=1\nsplay=604800\n", kWeek, ""},
        {"unit=1\nsplay=604801\n", 0, "Splay time error : [604801]sec : in command [604801]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        sink.messages.clear();
        ASSERT_TRUE(Load(c.content + "+task=B,0,x\n"));
        EXPECT_EQ(sink.Text(), c.message);
        EXPECT_EQ(table.Splay(), c.splay);
        ASSERT_EQ(table.Count(), 1);
        EXPECT_EQ(table.Offset(0), OffsetOf(0));
        EXPECT_EQ(table.NextRun(0), 1000 + table.Offset(0));
        if (c.splay > 0) {
            EXPECT_LT(table.Offset(0), c.splay);
        }
    }
}

// Every kind of task starts first after its delay and its offset, the offset of the
// computer the load reads as: the system's own name, or the one a check names, shaped.
TEST_F(SplayTableTest, EachKindStartsFirstAfterItsDelayAndItsOffset) {
    const std::string content = "unit=1\nsplay=100000\n+task=3600,5,a\n+task=B,7,b\n+task=I,9,c\n";
    LoadSettings asWeb;
    asWeb.computerName = "web01.example.org";
    struct Case {
        const char* name;
        const LoadSettings* settings;
        const char* computer;
    };
    for (const Case& c : {Case{"its own name", nullptr, "TESTBOX"}, Case{"as a named host", &asWeb, "WEB01"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(content, false, c.settings));
        ASSERT_EQ(table.Count(), 3);
        const int64_t delays[] = {5, 7, 9};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(table.Offset(i), OffsetOf(i, c.computer));
            EXPECT_EQ(table.NextRun(i), 1000 + delays[i] + table.Offset(i));
        }
    }
    // The three offsets of one computer differ, and differ from the other computer's.
    ASSERT_TRUE(Load(content));
    const std::vector<int32_t> own = {table.Offset(0), table.Offset(1), table.Offset(2)};
    ASSERT_TRUE(Load(content, false, &asWeb));
    EXPECT_NE(own, (std::vector<int32_t>{table.Offset(0), table.Offset(1), table.Offset(2)}));
    EXPECT_NE(own[0], own[1]);
    EXPECT_NE(own[1], own[2]);
}

// The listing keeps its form without a splay and shows each task's offset after its
// start after with one; a load as no named computer shows the offsets' range.
TEST_F(SplayTableTest, ListingShowsEachOffsetOrItsRange) {
    const std::string tasks = "+task=2,1,a\n+task=B,3,b\n";
    LoadSettings anyOther;
    anyOther.computerName = "";
    struct Case {
        const char* name;
        std::string head;
        const LoadSettings* settings;
        bool known;
    };
    const std::vector<Case> cases = {
        {"no splay", "unit=30\n", nullptr, true},
        {"a splay, its own name", "unit=30\nsplay=4\n", nullptr, true},
        {"a splay, no named computer", "unit=30\nsplay=4\n", &anyOther, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedConsole console;
        SetConsoleMode(true);
        ASSERT_TRUE(Load(c.head + tasks, false, c.settings));
        SetConsoleMode(false);
        auto shown = [&](int i) -> std::string {
            if (table.Splay() == 0) return "";
            if (!c.known) return " splay[0-119sec.]";
            return " splay[" + std::to_string(table.Offset(i)) + "sec.]";
        };
        EXPECT_EQ(console.Text(), "Unit is [30sec.]\nTask list\n"
                                  "#1 interval[2unit] start after[1unit]" + shown(0) + "\nocommand [" + Command("a") +
                                      "]\n"
                                  "#2 exec once only. start after[3unit]" + shown(1) + "\nocommand [" + Command("b") +
                                      "]\n\n");
        if (!c.known) {
            EXPECT_EQ(table.NextRun(0), 1000 + 30);
        }
    }
}

// A reload under the same splay keeps each place, a pending B task's counted from
// the service's start with its offset; a changed splay restarts the periodic tasks
// as a changed unit does.
TEST_F(SplayTableTest, ReloadKeepsPlacesUnderTheSameSplayOnly) {
    const std::string tasks = "+task=10,2,a\n+task=B,4,b\n";
    const std::string first = "unit=1\nsplay=50\n" + tasks;
    ASSERT_TRUE(Load(first));
    const int64_t periodicPlace = table.NextRun(0);
    EXPECT_EQ(periodicPlace, 1000 + 2 + table.Offset(0));
    struct Case {
        const char* name;
        std::string head;
        bool keepsPeriodic;
    };
    const std::vector<Case> cases = {
        {"the same splay", "unit=1\nsplay=50\n", true},
        {"the same splay, written later", "splay=50\nunit=1\n", true},
        {"another splay", "unit=1\nsplay=40\n", false},
        {"no splay", "unit=1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.now = 1000;
        ASSERT_TRUE(Load(first));
        fake.now = 1001;
        ASSERT_TRUE(Load(c.head + tasks, true));
        ASSERT_EQ(table.Count(), 2);
        EXPECT_EQ(table.NextRun(0), c.keepsPeriodic ? periodicPlace : 1001 + 2 + table.Offset(0));
        EXPECT_EQ(table.Flags(1), TaskTable::kRunOnce);
        EXPECT_EQ(table.NextRun(1), 1000 + 4 + table.Offset(1));
    }
}

// A splay longer than the shortest periodic interval is allowed; only a check warns.
TEST_F(SplayTableTest, ASplayLongerThanTheShortestIntervalIsACheckWarning) {
    struct Case {
        std::string content;
        std::vector<RecordedMessage> messages;
    };
    const std::vector<Case> cases = {
        {"unit=1\nsplay=31\n+task=60,0,a\n+task=30,0,b\n",
         {{MessageKind::kCheckWarning, 2,
           "warning : the splay [31]sec is longer than the shortest interval [30]sec : a first start may wait "
           "longer than its interval\n"}}},
        {"unit=1\nsplay=30\n+task=60,0,a\n+task=30,0,b\n", {}},
        {"unit=1\nsplay=300\n+task=B,0,a\n+task=I,0,b\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        sink.messages.clear();
        ASSERT_TRUE(Load(c.content));
        EXPECT_EQ(sink.messages, c.messages);
        EXPECT_EQ(table.Count(), 2);
    }
}

}  // namespace

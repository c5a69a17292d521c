// The settle rule of the configuration file's watch at its bounds, and when the
// watch says to look again.
#include <gtest/gtest.h>

#include "scheduler/config_watch.h"
#include "scheduler/worker_messages.h"
#include "support/fake_platform.h"
#include "support/test_platform.h"

namespace {
constexpr char kPath[] = "C:\\Tools\\morvane.ini";
constexpr int64_t kSeenAt = 50000;

TEST(ConfigWatchTest, SettlesAtTheSettlePeriodAndNotAMillisecondBefore) {
    struct Case {
        const char* name;
        int64_t sinceSeen;  // from the stamps' first sight to the question
        int64_t age;        // of the file's last change, as the system tells it
        WriterState writer;
        bool settled;
        int64_t recheckAt;  // when not settled
    };
    const int64_t settle = kSettleMilliseconds;
    const std::vector<Case> cases = {
        {"the same stamps for the settle period", settle, 0, WriterState::kNone, true, 0},
        {"the same stamps a millisecond less", settle - 1, 0, WriterState::kNone, false, kSeenAt + settle},
        {"a last change the settle period old", 0, settle, WriterState::kNone, true, 0},
        {"a last change a millisecond younger", 0, settle - 1, WriterState::kNone, false, kSeenAt + settle},
        {"quiet, but a writer holds it open", settle, settle, WriterState::kHeld, false, kSeenAt + 2 * settle},
        {"quiet, and who writes cannot be told", settle, 0, WriterState::kUnknown, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        const Platform platform = Replaced(SystemPlatform(), static_cast<FileSystem&>(fake));
        fake.fileTimes[kPath] = FileTimes{1, 1, 1, 10};
        fake.fileAgeMilliseconds = c.age;
        fake.writer = c.writer;
        ConfigWatch watch(platform);
        watch.UsePath(kPath);
        ASSERT_TRUE(watch.Note(kSeenAt));
        ASSERT_TRUE(watch.ChangePending());
        const int64_t now = kSeenAt + c.sinceSeen;
        EXPECT_EQ(watch.Settled(now), c.settled);
        if (c.settled) {
            EXPECT_LT(watch.UnsettledSince(), 0);
        } else {
            EXPECT_EQ(watch.RecheckAt(), c.recheckAt);
            EXPECT_EQ(watch.UnsettledSince(), now);
        }
    }
}

// New stamps start the settling again; the same stamps do not.
TEST(ConfigWatchTest, OnlyNewStampsStartTheSettlingAgain) {
    FakePlatform fake;
    const Platform platform = Replaced(SystemPlatform(), static_cast<FileSystem&>(fake));
    fake.fileTimes[kPath] = FileTimes{1, 1, 1, 10};
    fake.fileAgeMilliseconds = 0;
    ConfigWatch watch(platform);
    watch.UsePath(kPath);
    ASSERT_TRUE(watch.Note(kSeenAt));
    ASSERT_TRUE(watch.Note(kSeenAt + 600));
    EXPECT_TRUE(watch.Settled(kSeenAt + kSettleMilliseconds));
    fake.fileTimes[kPath].lastWrite = 2;
    ASSERT_TRUE(watch.Note(kSeenAt + kSettleMilliseconds));
    EXPECT_FALSE(watch.Settled(kSeenAt + 2 * kSettleMilliseconds - 1));
    EXPECT_EQ(watch.RecheckAt(), kSeenAt + 2 * kSettleMilliseconds);
    EXPECT_TRUE(watch.Settled(kSeenAt + 2 * kSettleMilliseconds));
}
}  // namespace

namespace {
// A system whose look at a file tells the writer it sees (or, when not told, leaves
// it to WriterOf, which says fake.writer).
class TellingLookPlatform : public FakePlatform {
public:
    bool tellsWriter = false;
    WriterState lookWriter = WriterState::kNone;
    bool LookAtFile(const char* path, FileLook* look, uint32_t* error) override {
        if (!FakePlatform::LookAtFile(path, look, error)) return false;
        look->writerTold = tellsWriter;
        look->writer = lookWriter;
        return true;
    }
};
}  // namespace

// The settling takes the writer from the last look when the look told it, and asks
// apart only when it did not: the save's look then needs no open of its own.
TEST(ConfigWatchTest, TheWriterComesFromTheLookWhenItTellsIt) {
    struct Case {
        const char* name;
        bool tellsWriter;
        WriterState lookWriter;
        WriterState apart;
        bool settled;
        int writerQueries;
    };
    const std::vector<Case> cases = {
        {"told: none", true, WriterState::kNone, WriterState::kHeld, true, 0},
        {"told: held", true, WriterState::kHeld, WriterState::kNone, false, 0},
        {"not told: asked apart", false, WriterState::kNone, WriterState::kHeld, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TellingLookPlatform fake;
        const Platform platform = Replaced(SystemPlatform(), static_cast<FileSystem&>(fake));
        fake.fileTimes[kPath] = FileTimes{1, 1, 1, 10};
        fake.tellsWriter = c.tellsWriter;
        fake.lookWriter = c.lookWriter;
        fake.writer = c.apart;
        ConfigWatch watch(platform);
        watch.UsePath(kPath);
        ASSERT_TRUE(watch.Note(kSeenAt));
        EXPECT_EQ(watch.Settled(kSeenAt + kSettleMilliseconds), c.settled);
        EXPECT_EQ(fake.writerQueries, c.writerQueries);
    }
}

namespace {
// A system that tells the writer from the look only when the look asks for it, as
// POSIX does (its lease), and notes what each look asked.
class AskedLookPlatform : public FakePlatform {
public:
    std::vector<bool> writerWanted;
    bool LookAtFile(const char* path, FileLook* look, uint32_t* error) override {
        writerWanted.push_back(look->writerWanted);
        if (!FakePlatform::LookAtFile(path, look, error)) return false;
        look->writerTold = look->writerWanted;
        look->writer = WriterState::kNone;
        return true;
    }
};
}  // namespace

// While the file keeps the stamps of the schedule in use, a look needs no writer (on
// POSIX a lease taken and given back at every fallback wake): the first look and
// those of a pending change ask for it; a change first seen already quiet asks apart.
TEST(ConfigWatchTest, OnlyTheFirstLookAndThoseOfAPendingChangeAskForTheWriter) {
    AskedLookPlatform fake;
    const Platform platform = Replaced(SystemPlatform(), static_cast<FileSystem&>(fake));
    fake.fileTimes[kPath] = FileTimes{1, 1, 1, 10};
    ConfigWatch watch(platform);
    watch.UsePath(kPath);
    ASSERT_TRUE(watch.Note(kSeenAt));
    ASSERT_TRUE(watch.Settled(kSeenAt));
    watch.TakeSeen();
    ASSERT_TRUE(watch.Note(kSeenAt + kFallbackWakeMilliseconds));
    EXPECT_FALSE(watch.ChangePending());
    EXPECT_EQ(fake.writerQueries, 0);

    // A change older than the settle period when first seen: the writer asked apart.
    fake.fileTimes[kPath].lastWrite = 2;
    ASSERT_TRUE(watch.Note(kSeenAt + 2 * kFallbackWakeMilliseconds));
    EXPECT_TRUE(watch.Settled(kSeenAt + 2 * kFallbackWakeMilliseconds));
    EXPECT_EQ(fake.writerQueries, 1);
    watch.TakeSeen();

    // A fresh change: not settled at first sight; the look again asks for the writer.
    fake.fileTimes[kPath].lastWrite = 3;
    fake.fileAgeMilliseconds = 0;
    const int64_t changedAt = kSeenAt + 3 * kFallbackWakeMilliseconds;
    ASSERT_TRUE(watch.Note(changedAt));
    EXPECT_FALSE(watch.Settled(changedAt));
    ASSERT_TRUE(watch.Note(watch.RecheckAt()));
    EXPECT_TRUE(watch.Settled(changedAt + kSettleMilliseconds));
    EXPECT_EQ(fake.writerQueries, 1);
    EXPECT_EQ(fake.writerWanted, (std::vector<bool>{true, false, false, false, true}));
}

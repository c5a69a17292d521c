// Reading the state file while another process holds it: read again at its cadence
// until the time given, each wait asked for checked at both sides of its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/wait.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/state_read_patience.h"
#include "scheduler/state_texts.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker_messages.h"
#include "support/fake_platform.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {
// A well-formed file of one task.
const char kStateText[] =
    "morvane state 1\n"
    "schedule /opt/tools/morvane.ini\n"
    "stamps 1 2 73\n"
    "unit 60\n"
    "loaded 1797790000\n"
    "writer 4242 service\n"
    "tasks 1\n"
    "task P 3600 60 - 1797790060 1797793660 /opt/tools/backup.sh\n"
    "end\n";

// Milliseconds that only the waits move, each noted; the stop of the run (stop)
// requested at the wait numbered stopAtWait (from 1), and after a hundred waits:
// reads that never end would spin, and their waits show it.
class PatienceClock : public Clock, public Waiter {
public:
    int64_t steady = 0;
    std::vector<int64_t> waits;
    size_t stopAtWait = 0;
    StopRequest* stop = nullptr;
    int64_t Now() override { return 0; }
    void SleepSeconds(uint32_t seconds) override { steady += seconds * 1000; }
    void InterruptSleeps() override {}
    void ResumeSleeps() override {}
    int64_t SteadyMilliseconds() override { return steady; }
    WakeReason Wait(int64_t milliseconds) override {
        waits.push_back(milliseconds);
        steady += milliseconds;
        if ((waits.size() == stopAtWait || waits.size() > kMostWaits) && stop != nullptr) stop->Request();
        return WakeReason::kTimeUp;
    }

private:
    static constexpr size_t kMostWaits = 100;
};
}  // namespace

// A state file that another process holds without sharing it is read again every
// kStateReadRetryMilliseconds, the last wait cut to the time left, until the time
// given (here the start's patience, and around it) has passed; other refusals, and a
// stop, end the reads at once.
TEST(StateReadPatienceTest, ReadsAHeldFileAgainAtItsCadenceUntilThePatienceEnds) {
    const int64_t retry = kStateReadRetryMilliseconds;
    const int64_t patience = kStateReadPatienceMilliseconds;
    const std::vector<int64_t> cadence(patience / retry, retry);
    struct Case {
        const char* name;
        uint32_t openError;
        int refusals;  // -1: every read
        int64_t giveUpAfter;
        size_t stopAtWait;
        std::vector<int64_t> waits;
        StateOutcome outcome;
    };
    std::vector<int64_t> cadenceAndOne = cadence;
    cadenceAndOne.push_back(1);
    const std::vector<Case> cases = {
        {"held for three reads", kFakeSharingViolation, 3, patience, 0, {retry, retry, retry}, StateOutcome::kRead},
        {"locked for one read", kFakeLockViolation, 1, patience, 0, {retry}, StateOutcome::kRead},
        {"held throughout: read to the patience", kFakeSharingViolation, -1, patience, 0, cadence,
         StateOutcome::kUnreadable},
        {"held throughout, a millisecond more", kFakeSharingViolation, -1, patience + 1, 0, cadenceAndOne,
         StateOutcome::kUnreadable},
        {"no time left: read once", kFakeSharingViolation, -1, 0, 0, {}, StateOutcome::kUnreadable},
        {"a millisecond left", kFakeSharingViolation, -1, 1, 0, {1}, StateOutcome::kUnreadable},
        {"a millisecond less than the cadence", kFakeSharingViolation, -1, retry - 1, 0, {retry - 1},
         StateOutcome::kUnreadable},
        {"the cadence, a millisecond more", kFakeSharingViolation, -1, retry + 1, 0, {retry, 1},
         StateOutcome::kUnreadable},
        {"access denied: read once", 5, -1, patience, 0, {}, StateOutcome::kUnreadable},
        {"a stop during the second wait", kFakeSharingViolation, -1, patience, 2, {retry, retry},
         StateOutcome::kUnreadable},
    };
    TempDir dir;
    const std::string path = dir.File("morvane.state");
    WriteFile(path, kStateText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        PatienceClock clock;
        fake.waitClock = &clock;
        TestRun run(Replaced(Replaced(fake.Interfaces(), static_cast<Clock&>(clock)), static_cast<Waiter&>(clock)));
        clock.stop = &run.stop;
        fake.Fail(FakeCall::OpenReadFile, c.openError, c.refusals);
        clock.stopAtWait = c.stopAtWait;
        StateRecord record;
        StateReadResult result = ReadStateFileOnceFree(run.run, path.c_str(), &record, c.giveUpAfter);
        EXPECT_EQ(clock.waits, c.waits);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == StateOutcome::kUnreadable) {
            EXPECT_EQ(result.error, c.openError);
        }
    }
}

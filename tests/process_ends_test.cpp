// The system's starter following real processes (the morvane_ender helper) to their
// ends: each end taken once with its status, the system's wait ending for it, and
// processes of an earlier run followed by their id and start time.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/ended_processes.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace {

constexpr int kRunsOn = 60000;  // milliseconds: until the test ends it

class ProcessEndsTest : public ::testing::Test {
protected:
    ProcessEndsTest() { system_.clock.ResumeSleeps(); }
    ~ProcessEndsTest() override {
        // Nothing a test followed is left for the next.
        ProcessEnd rest[16];
        EXPECT_EQ(starter_.TakeEnded(rest, 16), 0);
        EXPECT_EQ(starter_.FollowedCount(), 0);
    }

    const Platform system_ = SystemPlatform();
    ProcessStarter& starter_ = system_.processes;
    Waiter& waiter_ = system_.waiter;
    Clock& clock_ = system_.clock;
};

struct EndCase {
    const char* name;
    const char* arguments;  // the helper's: milliseconds, exit code[, signal]
    bool bySignal;
    int32_t code;
};

TEST_F(ProcessEndsTest, EachEndIsTakenOnceWithItsStatus) {
    constexpr int64_t kSleep = 100;
    // Windows stamps a process's creation and exit on the system time, which moves
    // in steps of up to 15.6 ms.
#if defined(_WIN32)
    constexpr int64_t kStampStep = 16;
#else
    constexpr int64_t kStampStep = 0;
#endif
    const EndCase cases[] = {
        {"exit 0", "100 0", false, 0},
        {"exit 3", "100 3", false, 3},
#if defined(_WIN32)
        {"exit 1000", "100 1000", false, 1000},
#else
        {"SIGTERM", "100 0 15", true, SIGTERM},
        {"SIGSEGV", "100 0 11", true, SIGSEGV},
#endif
    };
    std::map<uint32_t, const EndCase*> byId;
    std::map<uint32_t, StartedProcess> started;
    const int64_t before = clock_.SteadyMilliseconds();
    for (const EndCase& c : cases) {
        StartedProcess process = StartFollowedEnder(c.arguments);
        ASSERT_NE(process.id, 0u) << c.name;
        byId[process.id] = &c;
        started[process.id] = process;
    }
    EXPECT_EQ(starter_.FollowedCount(), static_cast<int>(std::size(cases)));

    std::vector<ProcessEnd> ends = TakeEnds(std::size(cases));
    const int64_t after = clock_.SteadyMilliseconds();
    ASSERT_EQ(ends.size(), std::size(cases));
    for (const ProcessEnd& end : ends) {
        ASSERT_EQ(byId.count(end.process.id), 1u) << "an end of a process not started, or taken twice: " << end.process.id;
        const EndCase& c = *byId[end.process.id];
        SCOPED_TRACE(c.name);
        byId.erase(end.process.id);
        EXPECT_EQ(end.process.startedAt, started[end.process.id].startedAt);
        EXPECT_TRUE(end.statusKnown);
        EXPECT_EQ(end.bySignal, c.bySignal);
        EXPECT_EQ(end.code, c.code);
        EXPECT_GE(end.durationMilliseconds, kSleep - kStampStep);
        EXPECT_GE(end.endedAt, before);
        EXPECT_LE(end.endedAt, after);
    }
    // All taken: a wait ends for nothing more.
    EXPECT_EQ(waiter_.Wait(0), WakeReason::kTimeUp);
}

// Ends stay until taken: every wait ends at once meanwhile; a stop still comes first.
TEST_F(ProcessEndsTest, AWaitEndsWhileAnEndWaitsToBeTaken) {
    StartedProcess process = StartFollowedEnder("0 0");
    ASSERT_NE(process.id, 0u);
    constexpr int64_t kLong = 60000;
    EXPECT_EQ(waiter_.Wait(kLong), WakeReason::kProcessEnded);
    EXPECT_EQ(waiter_.Wait(kLong), WakeReason::kProcessEnded);
    clock_.InterruptSleeps();
    EXPECT_EQ(waiter_.Wait(kLong), WakeReason::kStopped);
    clock_.ResumeSleeps();
    ProcessEnd ends[4];
    ASSERT_EQ(starter_.TakeEnded(ends, 4), 1);
    EXPECT_EQ(ends[0].process.id, process.id);
    EXPECT_EQ(waiter_.Wait(0), WakeReason::kTimeUp);
}

#if !defined(_WIN32)
// The child signal goes to any thread that does not block it; the wait that the
// end must end runs on another thread (the worker's), which it does not interrupt.
TEST_F(ProcessEndsTest, AnEndWakesAWaitOnAThreadTheSignalDoesNotReach) {
    std::mutex mutex;
    std::condition_variable done;
    bool waited = false;
    sigset_t childSignal, previous;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    // Started before the block, so that it takes the signal.
    std::thread receiver([&] {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return waited; });
    });
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &childSignal, &previous), 0);
    StartedProcess process = StartFollowedEnder("100 0");
    WakeReason reason = waiter_.Wait(60000);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        waited = true;
    }
    done.notify_one();
    receiver.join();
    ASSERT_NE(process.id, 0u);
    EXPECT_EQ(reason, WakeReason::kProcessEnded);
    ProcessEnd ends[4];
    ASSERT_EQ(starter_.TakeEnded(ends, 4), 1);
    EXPECT_EQ(ends[0].process.id, process.id);
}
#endif

// Starts the helper apart from this process (not its child) and reads its id.
uint32_t StartApart(const Platform& system, const TempDir& dir, const std::string& arguments) {
    const std::string idFile = dir.File("apart.id");
    std::string line = EnderCommand("--apart " + idFile + " " + arguments);
    EXPECT_TRUE(system.processes.StartProcess(&line[0], nullptr));
    for (int tries = 0; tries < 600 && !FileExists(idFile); ++tries) system.waiter.Wait(100);
    return static_cast<uint32_t>(std::stoul("0" + ReadFile(idFile)));
}

// The system's record of when the process started, read here on its own.
int64_t StartTimeOf(uint32_t id) {
#if defined(_WIN32)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return 0;
    FILETIME creation, exit, kernel, user;
    BOOL ok = GetProcessTimes(process, &creation, &exit, &kernel, &user);
    CloseHandle(process);
    if (!ok) return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime);
#else
    std::string stat = ReadFile("/proc/" + std::to_string(id) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    at += 2;  // the state, field 3
    for (int field = 3; field < 22; ++field) at = stat.find(' ', at) + 1;
    return std::stoll(stat.substr(at));
#endif
}

// A process of an earlier run is one this run did not start: followed by its id and
// start time only, never by an id alone, and its end is seen (Linux: only that it
// went; Windows: its exit code too).
TEST_F(ProcessEndsTest, FollowsAProcessOfAnEarlierRunByItsIdAndStartTime) {
    TempDir dir;
    const uint32_t id = StartApart(system_, dir, std::to_string(kRunsOn) + " 5");
    ASSERT_NE(id, 0u);
    const StartedProcess process{id, StartTimeOf(id)};
    ASSERT_NE(process.startedAt, 0);
    struct Mismatch {
        const char* name;
        StartedProcess process;
    } mismatches[] = {
        {"a later start time", {id, process.startedAt + 1}},
        {"an earlier start time", {id, process.startedAt - 1}},
        {"id 0", {0, process.startedAt}},
    };
    for (const Mismatch& m : mismatches) EXPECT_FALSE(starter_.Follow(m.process)) << m.name;
    EXPECT_EQ(starter_.FollowedCount(), 0);

    ASSERT_TRUE(starter_.Follow(process));
    EXPECT_TRUE(starter_.Follow(process));  // followed once, whatever the calls
    EXPECT_EQ(starter_.FollowedCount(), 1);
    ASSERT_TRUE(EndProcess(id));
    std::vector<ProcessEnd> ends = TakeEnds(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].process.id, process.id);
    EXPECT_EQ(ends[0].process.startedAt, process.startedAt);
#if defined(_WIN32)
    EXPECT_TRUE(ends[0].statusKnown);
    EXPECT_EQ(ends[0].code, static_cast<int32_t>(kTerminatedExitCode));
#else
    EXPECT_FALSE(ends[0].statusKnown);
#endif
    EXPECT_GE(ends[0].durationMilliseconds, 0);
    // Gone: its id and start time name no process now.
    EXPECT_FALSE(starter_.Follow(process));
}

// The record of a followed start is what Follow matches: the same start is one
// process followed, and another start time names none.
TEST_F(ProcessEndsTest, AFollowedStartIsTheProcessItsRecordNames) {
    StartedProcess process = StartFollowedEnder(std::to_string(kRunsOn) + " 0");
    ASSERT_NE(process.id, 0u);
    EXPECT_EQ(process.startedAt, StartTimeOf(process.id));
    EXPECT_TRUE(starter_.Follow(process));
    EXPECT_FALSE(starter_.Follow({process.id, process.startedAt + 1}));
    EXPECT_EQ(starter_.FollowedCount(), 1);
    ASSERT_TRUE(EndProcess(process.id));
    std::vector<ProcessEnd> ends = TakeEnds(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].statusKnown);
#if defined(_WIN32)
    EXPECT_FALSE(ends[0].bySignal);
    EXPECT_EQ(ends[0].code, static_cast<int32_t>(kTerminatedExitCode));
#else
    EXPECT_TRUE(ends[0].bySignal);
    EXPECT_EQ(ends[0].code, SIGKILL);
#endif
}

// A start that fails follows nothing.
TEST_F(ProcessEndsTest, AStartThatFailsFollowsNothing) {
    TempDir dir;
    std::string line = dir.File("missing") + " argument";
    StartedProcess started{1, 1};
    uint32_t error = 0;
    EXPECT_FALSE(starter_.StartFollowed(&line[0], &started, &error));
    EXPECT_EQ(error, 2u);  // ENOENT and ERROR_FILE_NOT_FOUND alike
    EXPECT_EQ(started.id, 0u);
    EXPECT_EQ(starter_.FollowedCount(), 0);
}

}  // namespace

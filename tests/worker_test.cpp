// The worker loop in simulated time: a fake wake clock supplies the clock that task
// times live on and every wait; the fake platform supplies the file stamps and the
// process starts; the configuration files are real.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/limits.h"
#include "foundation/control_mask.h"
#include "foundation/log.h"
#include "platform/error_codes.h"
#include "platform/path_rules.h"
#include "scheduler/file_stamp.h"
#include "scheduler/launch_command.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "scheduler/worker_messages.h"
#include "support/fake_platform.h"
#include "support/fake_text_encoding.h"
#include "support/recording_sink.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {

constexpr int64_t kStartMs = 5000000;
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr uint32_t kFileNotFound = 2;
// An absolute command of this build's paths.
const std::string kAbsoluteCommandStart = SystemPathStyle() == PathStyle::kWindows ? "C:\\" : "/";
const char kNotFoundText[] = "The system cannot find the file specified.";

// A clock of milliseconds that only the test moves: each wait is recorded and, unless
// onWait says otherwise, lasts its whole time; a stop ends waits at once. The calendar
// time (wall) is a setting of its own: the worker must not depend on it. A run that
// spins requests the stop of the run (stop).
class FakeWakeClock : public Clock, public Waiter {
public:
    int64_t now = 0;  // milliseconds, steady
    int64_t wall = 1000000;
    std::vector<int64_t> waits;
    // Called at every wait before the clock moves; sets how long the wait lasts and
    // returns why it ends (the default: the whole time, kTimeUp).
    std::function<WakeReason(int64_t requested, int64_t* lasted)> onWait;
    std::string watched;
    int resumes = 0;
    StopRequest* stop = nullptr;

    int64_t Now() override { return wall; }
    void SleepSeconds(uint32_t seconds) override { now += seconds * 1000; }
    void InterruptSleeps() override { stopped_ = true; }
    void ResumeSleeps() override {
        stopped_ = false;
        ++resumes;
    }
    int64_t SteadyMilliseconds() override { return now; }
    bool WatchFile(const char* path) override {
        watched = path;
        return true;
    }
    void StopWatching() override { watched.clear(); }
    WakeReason Wait(int64_t milliseconds) override {
        if (stopped_) return WaitAfterStop(milliseconds);
        waits.push_back(milliseconds);
        if (milliseconds > 0) {
            zeroWaitsInARow_ = 0;
        } else if (++zeroWaitsInARow_ > kMostWaitsThatMoveNothing) {
            // A worker that asks for no wait again and again would spin forever in
            // simulated time: the run ends here, and its waits show the fault.
            if (stop != nullptr) stop->Request();
            return WakeReason::kStopped;
        }
        int64_t lasted = milliseconds;
        WakeReason reason = onWait ? onWait(milliseconds, &lasted) : WakeReason::kTimeUp;
        now += lasted;
        return stopped_ ? WakeReason::kStopped : reason;
    }

    // Waits asked for after a stop: each returns at once, and the worker asks for none.
    int waitsAfterStop = 0;

private:
    static constexpr int kMostWaitsThatMoveNothing = 1000;
    // A worker that waits on after a stop would spin in simulated time: after a few
    // such waits each lasts its time, so that the run ends and waitsAfterStop shows it.
    WakeReason WaitAfterStop(int64_t milliseconds) {
        if (++waitsAfterStop > kMostWaitsThatMoveNothing) now += milliseconds;
        return WakeReason::kStopped;
    }

    bool stopped_ = false;
    int zeroWaitsInARow_ = 0;
};

// The fake, also noting each code whose system text is asked for and when each
// command started (milliseconds after the start, on the wake clock); the file changed
// last at changedAt on that clock. Each start takes startCost milliseconds of it.
class WorkerPlatform : public FakePlatform {
public:
    explicit WorkerPlatform(FakeWakeClock& clock) : clock_(clock) {}
    std::vector<uint32_t> textsAsked;
    std::vector<std::pair<int64_t, std::string>> startTimes;
    int64_t changedAt = 0;
    int64_t startCost = 0;

    bool ErrorText(uint32_t code, char* buffer, int size) override {
        textsAsked.push_back(code);
        return FakePlatform::ErrorText(code, buffer, size);
    }
    bool StartProcess(char* commandLine, uint32_t* error) override {
        if (!FakePlatform::StartProcess(commandLine, error)) return false;
        startTimes.emplace_back(clock_.now - kStartMs, commandLine);
        clock_.now += startCost;
        return true;
    }
    bool MillisecondsSinceChange(const char*, int64_t* milliseconds) override {
        *milliseconds = clock_.now > changedAt ? clock_.now - changedAt : 0;
        return true;
    }

    // Another process holds the file `held` open without sharing it from heldFrom to
    // heldUntil (milliseconds after the start), or, when holdAtOpen is n, from the
    // n-th open of that file for 500 ms: its captures and opens are refused meanwhile.
    void Hold(const std::string& path, int64_t from, int64_t until, int atOpen) {
        held = path;
        heldFrom = from;
        heldUntil = until;
        holdAtOpen = atOpen;
        opens_ = 0;
    }
    bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) override {
        if (Holds(path, error)) return false;
        return FakePlatform::ReadFileTimes(path, times, error);
    }
    FILE* OpenReadFile(const char* path, uint32_t* error) override {
        if (held == path && ++opens_ == holdAtOpen) {
            heldFrom = clock_.now - kStartMs;
            heldUntil = heldFrom + 500;
        }
        if (Holds(path, error)) return nullptr;
        return FakePlatform::OpenReadFile(path, error);
    }

private:
    std::string held;
    int64_t heldFrom = -1, heldUntil = -1;
    int holdAtOpen = 0;

    bool Holds(const char* path, uint32_t* error) const {
        int64_t at = clock_.now - kStartMs;
        if (held != path || at < heldFrom || at >= heldUntil) return false;
        SetError(error, kFakeSharingViolation);
        return true;
    }

    FakeWakeClock& clock_;
    int opens_ = 0;
};

// Something that happens at a time of the run (milliseconds after the start): the
// wait in progress ends then, for reason, after the clock jumped by jump (a suspend).
struct Event {
    int64_t at;
    std::function<void()> action;
    WakeReason reason = WakeReason::kFileChanged;
    int64_t jump = 0;
};

class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() : fake_(clock_) {
        fake_.waitClock = &clock_;
        platform_.emplace(
            Replaced(Replaced(fake_.Interfaces(), static_cast<Clock&>(clock_)), static_cast<Waiter&>(clock_)));
        fake_.executablePath = dir_.File("worker-under-test.exe");
        clock_.now = kStartMs;
        ini_ = dir_.File("worker-under-test.ini");
        NewStop();
    }

    // A new run's stop, not requested; it resumes the clock's waits.
    void NewStop() {
        stop_.emplace(clock_);
        clock_.stop = &*stop_;
    }
    void RequestStop() { stop_->Request(); }
    // What the worker is handed: the platform, the run's stop, and no service manager.
    WorkerRun ThisRun() { return WorkerRun{*platform_, *stop_, NoWorkerStatus()}; }
    // The worker with every message sent to sink, and no events.
    uint32_t RunWorkerWith(MessageSink& sink) { return ::RunWorkerWith(ThisRun(), sink, NoWorkerEvents()); }

    // A write that the wake clock dates now, with new stamps.
    void WriteIni(const std::string& content, uint64_t stamp = 1) {
        WriteFile(ini_, content);
        fake_.fileTimes[ini_] = FileTimes{stamp, stamp, stamp, content.size()};
        fake_.changedAt = clock_.now;
    }
    // A write dated long ago, as a file that was there before the start.
    void WriteOldIni(const std::string& content, uint64_t stamp = 1) {
        WriteIni(content, stamp);
        fake_.changedAt = clock_.now - kHour;
    }

    std::string Command(const std::string& name) const { return dir_.File(name); }

    // Runs the worker until untilMs after the start, the events happening on the way.
    uint32_t Run(int64_t untilMs, std::vector<Event> events = {}) {
        size_t next = 0;
        clock_.onWait = [&](int64_t requested, int64_t* lasted) {
            int64_t elapsed = clock_.now - kStartMs;
            if (next < events.size() && events[next].at <= elapsed + requested) {
                const Event& event = events[next++];
                *lasted = (event.at > elapsed ? event.at - elapsed : 0) + event.jump;
                clock_.now += *lasted;  // the action sees the time it happens at
                event.action();
                clock_.now -= *lasted;
                return event.reason;
            }
            if (elapsed + requested >= untilMs) {
                *lasted = untilMs > elapsed ? untilMs - elapsed : 0;
                RequestStop();
                return WakeReason::kStopped;
            }
            return WakeReason::kTimeUp;
        };
        uint32_t code = RunWorker(ThisRun());
        clock_.onWait = nullptr;
        return code;
    }

    // When the command name started, in milliseconds after the start.
    std::vector<int64_t> Starts(const std::string& name) const {
        std::vector<int64_t> times;
        for (const auto& start : fake_.startTimes) {
            if (start.second == Command(name)) times.push_back(start.first);
        }
        return times;
    }
    int Listings(const std::string& shown) const {
        int listings = 0;
        for (size_t at = shown.find("Task list\n"); at != std::string::npos; at = shown.find("Task list\n", at + 1)) {
            ++listings;
        }
        return listings;
    }
    // A run from the start of the file before, replaced by the file after at reloadAt.
    void RunAcrossAReload(const char* before, const char* after, int64_t reloadAt, int64_t untilMs) {
        Restart();
        WriteOldIni(before);
        Run(untilMs, {{reloadAt, [&] { WriteIni(after, 2); }}});
    }

    // The worker stops at its first wait, before any pass would follow.
    void StopAtTheFirstWait() {
        clock_.onWait = [this](int64_t, int64_t*) {
            RequestStop();
            return WakeReason::kStopped;
        };
    }

    void Restart() {
        clock_.now = kStartMs;
        clock_.waits.clear();
        clock_.waitsAfterStop = 0;
        fake_.writer = WriterState::kNone;
        fake_.started.clear();
        fake_.startTimes.clear();
        fake_.startCost = 0;
        fake_.replacedFiles.clear();
        NewStop();
    }

    std::string ExecuteError(const std::string& name, const std::string& text) const {
        return "Execute error : file [" + Command(name) + "] : [" + text + "]\n";
    }

    TempDir dir_;
    FakeWakeClock clock_;
    WorkerPlatform fake_;
    // The fake, with the wake clock as its clock and its waiter.
    std::optional<Platform> platform_;
    std::optional<StopRequest> stop_;
    ScopedLog log_;
    std::string ini_;
};

std::vector<int64_t> Every(int64_t first, int64_t step, int64_t until) {
    std::vector<int64_t> times;
    for (int64_t t = first; t < until; t += step) times.push_back(t);
    return times;
}

// A task starts when it is due, on the millisecond, and the worker sleeps until then
// (a minute at most) whatever the unit.
TEST_F(WorkerTest, StartsEachTaskWhenDueAndSleepsUntilThenOrAMinute) {
    struct Case {
        const char* name;
        const char* ini;
        int64_t until;
        std::vector<int64_t> starts;  // of x
        int64_t longestWait;
    };
    const std::vector<Case> cases = {
        {"unit 60", "unit=60\n+task=1,0,x\n", 5 * kMinute, Every(0, kMinute, 5 * kMinute), kMinute},
        {"unit 1", "unit=1\n+task=1,0,x\n", 5 * kSecond, Every(0, kSecond, 5 * kSecond), kSecond},
        {"unit 9, due on the second", "unit=9\n+task=1,0,x\n", 30 * kSecond, {0, 9000, 18000, 27000}, 9000},
        {"unit 86400", "unit=86400\n+task=1,0,x\n", 49 * kHour, {0, 24 * kHour, 48 * kHour}, kMinute},
        {"delay of two units", "unit=60\n+task=1,2,x\n", 5 * kMinute, {2 * kMinute, 3 * kMinute, 4 * kMinute}, kMinute},
        {"empty file", "", 3 * kMinute, {}, kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni(c.ini);
        Run(c.until);
        EXPECT_EQ(Starts("x"), c.starts);
        ASSERT_FALSE(clock_.waits.empty());
        int64_t longest = 0;
        for (int64_t wait : clock_.waits) longest = std::max(longest, wait);
        EXPECT_EQ(longest, c.longestWait);
    }
    EXPECT_EQ(log_.Text(), "");
}

// The deadline of each wait: the next due start, a look at an unsettled change a
// settle period after it was seen, the retry of a failed run-once start an eighth of
// a unit later (at least a second), or the fallback minute.
TEST_F(WorkerTest, EachWaitLastsUntilTheEarliestThingToDo) {
    struct Case {
        const char* name;
        const char* ini;
        int failedStarts;
        std::vector<Event> events;
        int64_t until;
        std::vector<int64_t> waits;
    };
    const std::vector<Case> cases = {
        {"next due start", "unit=1\n+task=5,2,x\n", 0, {}, 12 * kSecond, {2000, 5000, 5000}},
        {"nothing due: the fallback", "unit=60\n+task=B,0,x\n", 0, {}, 3 * kMinute, {kMinute, kMinute, kMinute}},
        {"failed run-once start, unit 60: 8 s", "unit=60\n+task=I,0,x\n", 2, {}, 20 * kSecond,
         {8 * kSecond, 8 * kSecond, kMinute}},
        {"failed run-once start, unit 1: a second", "unit=1\n+task=I,0,x\n", 1, {}, 2 * kSecond,
         {kSecond, kMinute}},
        {"change notified: a look a settle period later", "unit=60\n+task=5,0,x\n", 0,
         {{30 * kSecond, [this] { WriteIni("unit=60\n+task=5,0,x\n", 2); }}}, 2 * kMinute,
         {kMinute, kSettleMilliseconds, kMinute, kMinute}},
        {"failed reload: tried again an eighth of a unit later, not at each look", "unit=60\n+task=5,0,x\n", 0,
         {{2 * kSecond,
           [this] {
               std::filesystem::remove(ini_);
               fake_.fileTimes[ini_].lastWrite = 2;
           }}},
         20 * kSecond, {kMinute, 8 * kSecond, 8 * kSecond, 8 * kSecond}},
        {"file held at a reload: looked at a settle period later", "unit=60\n+task=5,0,x\n", 0,
         {{2 * kSecond,
           [this] {
               WriteIni("unit=60\n+task=5,0,x\n", 2);
               fake_.Hold(ini_, 2 * kSecond, 4500, 0);
           }}},
         kMinute, {kMinute, kSettleMilliseconds, kSettleMilliseconds, kSettleMilliseconds, kMinute}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni(c.ini);
        if (c.failedStarts > 0) fake_.Fail(FakeCall::StartProcess, kFileNotFound, c.failedStarts);
        Run(c.until, c.events);
        EXPECT_EQ(clock_.waits, c.waits);
        fake_.Heal(FakeCall::StartProcess);
    }
}

// The waits of the first load: until the next look at the file, never past its
// patience; a stop ends the last one. The passes' waits follow (nothing due: a minute).
TEST_F(WorkerTest, EachWaitOfTheFirstLoadLastsUntilItsNextLookAndNoneFollowsAStop) {
    struct Case {
        const char* name;
        int64_t age;  // of the file at the start
        WriterState writer;
        std::vector<Event> events;
        int64_t until;
        std::vector<int64_t> waits;
    };
    const std::string ini = "unit=60\n+task=B,0,x\n";
    std::vector<Event> rewrites;
    for (int64_t at = 400; at < 2000; at += 400) {
        rewrites.push_back({at, [this, &ini, at] { WriteIni(ini, static_cast<uint64_t>(at)); }});
    }
    const std::vector<Case> cases = {
        {"old file: no wait", kHour, WriterState::kNone, {}, kMinute, {kMinute}},
        {"written just now: a settle period", 0, WriterState::kNone, {}, kMinute, {kSettleMilliseconds, kMinute}},
        // Each rewrite ends a wait; from 1.2 s the next look would come after the patience.
        // The first pass (at 2 s) looks again a settle period after the last rewrite.
        {"rewritten every 0.4 s: the last waits end at the patience", 0, WriterState::kNone, rewrites, 3 * kSecond,
         {kSettleMilliseconds, kSettleMilliseconds, kSettleMilliseconds, kFirstLoadPatienceMilliseconds - 1200,
          kFirstLoadPatienceMilliseconds - 1600, 1600 + kSettleMilliseconds - kFirstLoadPatienceMilliseconds, kMinute}},
        {"a writer holds it: a settle period at a time, to the patience", kHour, WriterState::kHeld, {}, 3 * kSecond,
         {kSettleMilliseconds, kSettleMilliseconds, kSettleMilliseconds}},
        {"a stop during the wait of a held file: no wait after it", kHour, WriterState::kHeld,
         {{500, [this] { RequestStop(); }, WakeReason::kStopped}}, kMinute, {kSettleMilliseconds}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteIni(ini);
        fake_.changedAt = clock_.now - c.age;
        fake_.writer = c.writer;
        EXPECT_EQ(Run(c.until, c.events), kNoError);
        EXPECT_EQ(clock_.waits, c.waits);
        EXPECT_EQ(clock_.waitsAfterStop, 0);
    }
}

// A run-once task whose start failed is tried again an eighth of a unit later, with a
// new message each time; a periodic one has moved to its next interval already.
TEST_F(WorkerTest, FailedRunOnceStartIsRetriedWhileFailedPeriodicStartWaitsItsInterval) {
    WriteOldIni("+task=B,0,once\n+task=1,0,every\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 3);
    Run(2 * kMinute + 500);
    EXPECT_EQ(Starts("once"), (std::vector<int64_t>{16000}));
    EXPECT_EQ(Starts("every"), (std::vector<int64_t>{kMinute, 2 * kMinute}));
    EXPECT_EQ(log_.Text(), ExecuteError("once", kNotFoundText) + ExecuteError("every", kNotFoundText) +
                               ExecuteError("once", kNotFoundText));
}

// A stop ends the wait in progress at once, and a later one before it begins.
TEST_F(WorkerTest, StopEndsTheWaitAtOnceAndIsSeenBeforeTheFirstPass) {
    WriteOldIni("unit=1\n+task=1,0,x\n");
    RequestStop();
    RunWorker(ThisRun());
    EXPECT_TRUE(clock_.waits.empty());
    EXPECT_TRUE(fake_.started.empty());

    Restart();
    Run(3 * kSecond, {{1500, [this] { RequestStop(); }, WakeReason::kStopped}});
    EXPECT_EQ(Starts("x"), (std::vector<int64_t>{0, 1000}));
    int resumesBefore = clock_.resumes;
    NewStop();
    EXPECT_EQ(clock_.resumes, resumesBefore + 1);
}

// Replaced at 25 s by the file `after` (loaded at 26 s, once settled): which tasks
// keep their places. Under unit 1, a task of 10 units first due at 10 s.
TEST_F(WorkerTest, ReloadKeepsThePlaceOfEveryUnchangedTask) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        std::vector<int64_t> a, b;  // starts of the commands a and b
    };
    const std::vector<Case> cases = {
        {"identical copy: every task keeps its place", "unit=1\n+task=10,10,a\n", "unit=1\n+task=10,10,a\n",
         {10000, 20000, 30000, 40000}, {}},
        {"one line edited: the other keeps its place", "unit=1\n+task=10,10,a\n+task=10,10,b\n",
         "unit=1\n+task=10,10,a\n+task=7,10,b\n", {10000, 20000, 30000, 40000}, {10000, 20000, 36000, 43000}},
        {"delay changed: counts from the reload", "unit=1\n+task=10,10,a\n", "unit=1\n+task=10,3,a\n",
         {10000, 20000, 29000, 39000}, {}},
        {"command changed: counts from the reload", "unit=1\n+task=10,10,a\n", "unit=1\n+task=10,10,b\n",
         {10000, 20000}, {36000}},
        {"unit changed: every task counts from the reload", "unit=1\n+task=10,10,a\n",
         "unit=2\n+task=5,5,a\n", {10000, 20000, 36000}, {}},
        {"duplicates pair in order; the third is new", "unit=1\n+task=10,10,a\n+task=10,10,a\n",
         "unit=1\n+task=10,10,a\n+task=10,10,a\n+task=10,10,a\n",
         {10000, 10000, 20000, 20000, 30000, 30000, 36000, 40000, 40000}, {}},
        {"task moved below another: still paired", "unit=1\n+task=10,10,a\n+task=4,0,b\n",
         "unit=1\n+task=4,0,b\n+task=10,10,a\n", {10000, 20000, 30000, 40000}, {0, 4000, 8000, 12000, 16000, 20000, 24000, 28000, 32000, 36000, 40000, 44000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunAcrossAReload(c.before, c.after, 25 * kSecond, 45 * kSecond);
        EXPECT_EQ(Starts("a"), c.a);
        EXPECT_EQ(Starts("b"), c.b);
    }
    EXPECT_EQ(log_.Text(), "");
}

// The file replaced by an identical copy every 5 s: the task of 10 units still runs
// every 10 units, and every copy is a load (a listing of its own, I tasks start).
TEST_F(WorkerTest, IdenticalCopiesAreLoadsThatKeepEveryPlace) {
    ScopedConsole console;
    const std::string ini = "unit=1\n+task=10,10,a\n+task=I,0,init\n";
    WriteOldIni(ini);
    std::vector<Event> copies;
    for (int i = 1; i <= 7; ++i) {
        copies.push_back({i * 5 * kSecond, [this, ini, i] { WriteIni(ini, static_cast<uint64_t>(i + 1)); }});
    }
    Run(40 * kSecond, copies);
    EXPECT_EQ(Starts("a"), (std::vector<int64_t>{10000, 20000, 30000}));
    EXPECT_EQ(Starts("init"), (std::vector<int64_t>{0, 6000, 11000, 16000, 21000, 26000, 31000, 36000}));
    EXPECT_EQ(Listings(console.Text()), 8);
    // A kept task shows what remains of its wait: at 6 s, 4 units.
    EXPECT_NE(console.Text().find("#1 interval[10unit] start after[4unit]"), std::string::npos) << console.Text();
}

// B tasks pair by command: one that has not run stays pending with its new delay
// counted from the service's start; one that ran stays spent; a new one never runs.
TEST_F(WorkerTest, PendingBTaskKeepsPendingWithItsNewDelayFromTheStart) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        std::vector<int64_t> x;
    };
    const std::vector<Case> cases = {
        {"delay shortened", "unit=1\n+task=B,20,x\n", "unit=1\n+task=B,4,x\n", {4000}},
        {"shortened below the time passed: due at once", "unit=1\n+task=B,20,x\n", "unit=1\n+task=B,1,x\n", {3000}},
        {"delay lengthened", "unit=1\n+task=B,20,x\n", "unit=1\n+task=B,30,x\n", {30000}},
        {"unit changed", "unit=1\n+task=B,20,x\n", "unit=2\n+task=B,3,x\n", {6000}},
        {"ran already", "unit=1\n+task=B,0,x\n", "unit=1\n+task=B,0,x\n", {0}},
        {"new at the reload", "unit=1\n", "unit=1\n+task=B,0,x\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunAcrossAReload(c.before, c.after, 2 * kSecond, 40 * kSecond);
        EXPECT_EQ(Starts("x"), c.x);
    }
}

// Steps of the wall clock change nothing; a gap on the clock that counts suspend
// (8 hours asleep, as after a hibernation) gives one start, then the task's own grid.
TEST_F(WorkerTest, WallClockStepsChangeNothingAndAGapGivesOneStart) {
    struct Case {
        const char* name;
        int64_t wallStep;  // seconds
        int64_t gap;       // milliseconds the steady clock jumps (a suspend)
        std::vector<int64_t> x;
    };
    const int64_t eightHours = 8 * kHour;
    const std::vector<Case> cases = {
        {"wall clock back an hour", -3600, 0, Every(0, 2 * kSecond, 40 * kSecond)},
        {"wall clock forward an hour", 3600, 0, Every(0, 2 * kSecond, 40 * kSecond)},
        {"suspended 8 hours", 8 * 3600, eightHours,
         [&] {
             std::vector<int64_t> x = Every(0, 2 * kSecond, 11 * kSecond);
             // Back at 10.5 s + 8 h: one start, then the grid of even seconds.
             x.push_back(eightHours + 10500);
             for (int64_t t = eightHours + 12000; t < eightHours + 40000; t += 2000) x.push_back(t);
             return x;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni("unit=1\n+task=2,0,x\n");
        Run(c.gap + 40 * kSecond, {{10500, [&] { clock_.wall += c.wallStep; }, WakeReason::kTimeUp, c.gap}});
        EXPECT_EQ(Starts("x"), c.x);
    }
}

// A worker late by its own work makes every start, as soon as it can, in the order
// the starts became due, and the task keeps its rhythm; only a gap (a wait that
// lasted far longer than asked) drops starts: one start stands for all the task
// missed, and the state file counts the rest. unit=1; x every second, five tasks y
// every 10 s beside it.
TEST_F(WorkerTest, AWorkerLateByItsOwnWorkMakesEveryStartAndOnlyAGapDropsStarts) {
    struct Case {
        const char* name;
        int64_t startCost;  // milliseconds each start takes
        std::vector<Event> events;
        int64_t until;
        std::vector<int64_t> x;
        std::string dropped;  // the state file's line after x's task line, "" for none
    };
    const int64_t gap = 8 * kHour;
    const auto suspend = [](int64_t at, int64_t jump) {
        return std::vector<Event>{{at, [] {}, WakeReason::kTimeUp, jump}};
    };
    const std::vector<Case> cases = {
        {"on time", 0, {}, 12 * kSecond, Every(0, kSecond, 12 * kSecond), ""},
        // The pass at 0 s ends at 2.4 s, the one at 10 s at 12.4 s: x catches up at once.
        {"passes that overrun", 400, {}, 14 * kSecond,
         {0, 2400, 2800, 3200, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 12400, 12800, 13200}, ""},
        // Suspended at 3.5 s for 30 s: back at 33.5 s, x starts once for 4 to 33 s.
        {"suspended 30 s", 0, suspend(3500, 30 * kSecond), 37 * kSecond,
         {0, 1000, 2000, 3000, 33500, 34000, 35000, 36000}, "dropped 29\n"},
        {"suspended 8 hours", 0, suspend(3500, gap), gap + 6 * kSecond,
         {0, 1000, 2000, 3000, gap + 3500, gap + 4000, gap + 5000}, "dropped 28799\n"},
    };
    std::string ini = "unit=1\n+task=1,0,x\n";
    for (int i = 1; i <= 5; ++i) ini += "+task=10,0,y" + std::to_string(i) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        fake_.startCost = c.startCost;
        WriteOldIni(ini);
        Run(c.until, c.events);
        EXPECT_EQ(Starts("x"), c.x);
        ASSERT_EQ(fake_.replacedFiles.size(), 1u);
        const std::string& state = fake_.replacedFiles.begin()->second;
        size_t task = state.find(" " + Command("x") + "\n");
        ASSERT_NE(task, std::string::npos) << state;
        size_t after = task + Command("x").size() + 2;
        EXPECT_EQ(state.substr(after, c.dropped.size()), c.dropped) << state;
        EXPECT_EQ(state.compare(after, 8, "dropped ") == 0, !c.dropped.empty()) << state;
    }
}

// Starts in the order they became due, those due at the same time in the table's
// order. Each start takes 0.8 s: the first pass (b, c, d due at 0) ends at 2.4 s,
// when a (first due at 2 s, first in the table) and b (due again at 1 s) are due.
TEST_F(WorkerTest, DueTasksStartInTheOrderTheyBecameDue) {
    fake_.startCost = 800;
    WriteOldIni("unit=1\n+task=1,2,a\n+task=1,0,b\n+task=10,0,c\n+task=10,0,d\n");
    Run(4800);
    std::vector<std::pair<int64_t, std::string>> expected = {
        {0, "b"}, {800, "c"}, {1600, "d"}, {2400, "b"}, {3200, "a"}, {4000, "b"}};
    for (auto& start : expected) start.second = Command(start.second);
    EXPECT_EQ(fake_.startTimes, expected);
}

// A pass that sees a change starts the due tasks as usual and loads the file at a
// later pass, once it has settled. Rewritten every 0.4 s, the file never settles:
// the task of one unit runs on every unit, and one message says so after a minute.
TEST_F(WorkerTest, AChangeNeverHoldsUpTheTasksAndOneThatKeepsChangingIsSaidOnce) {
    ScopedConsole console;
    WriteOldIni("unit=1\n+task=1,0,x\n");
    std::vector<Event> rewrites;
    for (int i = 1; i * 400 < 150 * kSecond; ++i) {
        rewrites.push_back({i * 400, [this, i] { WriteIni("unit=1\n+task=1,0,y\n", static_cast<uint64_t>(i + 1)); }});
    }
    Run(150 * kSecond + 500, rewrites);
    EXPECT_EQ(Starts("x"), Every(0, kSecond, 150 * kSecond + 500));
    EXPECT_EQ(Starts("y"), (std::vector<int64_t>{}));
    const std::string said = "ini file keeps changing : [" + ini_ + "] : the previous schedule runs on\n";
    EXPECT_EQ(log_.Text(), said);
    EXPECT_EQ(Listings(console.Text()), 1);
}

// A writer that holds the file open keeps it unsettled however long it pauses; it is
// loaded once the writer has closed it.
TEST_F(WorkerTest, FileAWriterHoldsOpenIsNotLoaded) {
    WriteOldIni("unit=1\n+task=I,0,first\n");
    Run(20 * kSecond, {{2 * kSecond, [this] {
                            WriteIni("unit=1\n+task=I,0,half\n", 2);
                            fake_.writer = WriterState::kHeld;
                        }},
                       {10 * kSecond, [this] { fake_.writer = WriterState::kNone; }, WakeReason::kTimeUp}});
    EXPECT_EQ(Starts("first"), (std::vector<int64_t>{0}));
    EXPECT_EQ(Starts("half"), (std::vector<int64_t>{10000}));
    EXPECT_GT(fake_.writerQueries, 3);
}

// The first load waits for the file to settle within the start-pending wait: a file
// last changed more than a settle period ago loads at once; a young one a settle
// period after it was last seen to change; one that a writer holds not before the
// wait ends: the service runs with an empty schedule then, and loads the file (as the
// first load: its B task runs) once it has settled.
TEST_F(WorkerTest, FirstLoadWaitsForTheFileToSettleWithinTheStartPendingWait) {
    struct Case {
        const char* name;
        int64_t age;  // of the file at the start
        WriterState writer;
        std::vector<Event> events;
        std::vector<int64_t> halfStarts, wholeStarts;
    };
    const std::string whole = "unit=1\n+task=B,0,whole\n";
    const std::vector<Case> cases = {
        {"old file: at once", kHour, WriterState::kNone, {}, {0}, {}},
        {"written just now: a settle period later", 0, WriterState::kNone, {}, {kSettleMilliseconds}, {}},
        {"the rest written 0.4 s later", 0, WriterState::kNone, {{400, [&] { WriteIni(whole, 2); }}}, {}, {1400}},
        {"a writer holds it until 5 s", kHour, WriterState::kHeld,
         {{5 * kSecond, [&] { fake_.writer = WriterState::kNone; }, WakeReason::kTimeUp}}, {5000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteIni("unit=1\n+task=B,0,half\n");
        fake_.changedAt = clock_.now - c.age;
        fake_.writer = c.writer;
        Run(10 * kSecond, c.events);
        EXPECT_EQ(Starts("half"), c.halfStarts);
        EXPECT_EQ(Starts("whole"), c.wholeStarts);
    }
    EXPECT_EQ(log_.Text(), "");
}

// A file that another process holds open without sharing it (a virus scanner, a
// backup tool) is waited for as one that has not settled: looked at every settle
// period, loaded at the first look once it is let go. At the start the service runs
// an empty schedule after its start-pending wait; at a reload the old one runs on.
// Unit 60: a failed load would be tried again only 8 s later. The load task "old"
// (or "new", of a save made under the hold) starts at each load.
TEST_F(WorkerTest, FileHeldWithoutSharingIsWaitedForAsAnUnsettledOne) {
    struct Case {
        const char* name;
        int64_t heldFrom, heldUntil;
        int holdAtOpen;
        std::vector<Event> events;
        std::vector<int64_t> oldStarts, newStarts;
        std::string log;
    };
    const std::string openError = "File open error : " + ini_ + "\n";
    const std::vector<Case> cases = {
        {"held through the start until 1.5 s: loaded within the start's wait", 0, 1500, 0, {}, {2000}, {}, ""},
        {"held until 5.5 s: the service runs empty, then loads it", 0, 5500, 0, {}, {6000}, {}, ""},
        {"held from 2 s to 6.5 s while saved: the old schedule runs on", 2000, 6500, 0,
         {{2000, [&] { WriteIni("unit=60\n+task=I,0,new\n", 2); }}}, {0}, {7000}, ""},
        {"held from the first load's open: that open's message only", -1, -1, 1, {}, {1000}, {}, openError},
        {"held from a reload's open: looked at a second later", -1, -1, 2,
         {{2000, [&] { WriteIni("unit=60\n+task=I,0,new\n", 2); }}}, {0}, {4000}, openError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni("unit=60\n+task=I,0,old\n");
        TempDir logDir;
        SetLogPath(logDir.File("case.log").c_str());
        fake_.Hold(ini_, c.heldFrom, c.heldUntil, c.holdAtOpen);
        EXPECT_EQ(Run(20 * kSecond, c.events), kNoError);
        EXPECT_EQ(Starts("old"), c.oldStarts);
        EXPECT_EQ(Starts("new"), c.newStarts);
        EXPECT_EQ(ReadTextFile(logDir.File("case.log")), c.log);
    }
}

// The stamps change but the file cannot be read: the old schedule runs on, and the
// load is tried again an eighth of a unit later (8 s at unit 60), each try logged.
// The file is back, stamps unchanged, at 25 s: the try at 26 s loads it.
TEST_F(WorkerTest, FailedReloadKeepsOldScheduleAndIsTriedAgainAnEighthOfAUnitLater) {
    const std::string ini = "+task=I,0,init\n+task=1,1,periodic\n";
    WriteOldIni(ini);
    Run(3 * kMinute, {{2 * kSecond,
                       [&] {
                           std::filesystem::remove(ini_);
                           fake_.fileTimes[ini_].lastWrite = 2;
                           fake_.changedAt = clock_.now - kHour;
                       }},
                      {25 * kSecond, [&] { WriteFile(ini_, ini); }, WakeReason::kTimeUp}});
    EXPECT_EQ(Starts("init"), (std::vector<int64_t>{0, 26000}));
    // Unchanged, the periodic task keeps its place across that reload.
    EXPECT_EQ(Starts("periodic"), (std::vector<int64_t>{60000, 120000}));
    std::string log = log_.Text();
    int failures = 0;
    for (size_t at = log.find("File open error"); at != std::string::npos; at = log.find("File open error", at + 1)) {
        ++failures;
    }
    EXPECT_EQ(failures, 3) << log;
}

// The worker acts on what ended its wait: a pass woken by its time does not look at
// the file while the system tells its changes, a told change is looked at when told,
// and the file is looked at a fallback wake after the last look (a notice can be
// lost). Looks are the captures of the stamps after the start's.
TEST_F(WorkerTest, PassesLookAtTheFileWhenTheWaitSaysItChanged) {
    struct Case {
        const char* name;
        const char* ini;
        std::vector<Event> events;
        std::vector<int64_t> looks;
    };
    const char* everySecond = "unit=1\n+task=1,0,tick\n";
    const char* hourly = "unit=60\n+task=60,0,tick\n";
    const std::vector<Case> cases = {
        {"no change told", everySecond, {}, {kFallbackWakeMilliseconds, 2 * kFallbackWakeMilliseconds}},
        {"a change told", everySecond, {{2500, [] {}}}, {2500, 63 * kSecond, 123 * kSecond}},
        {"woken by its time",
         everySecond,
         {{2500, [] {}, WakeReason::kTimeUp}},
         {kFallbackWakeMilliseconds, 2 * kFallbackWakeMilliseconds}},
        {"the fallback wait ended a millisecond early",
         hourly,
         {{kFallbackWakeMilliseconds - 1, [] {}, WakeReason::kTimeUp}},
         {kFallbackWakeMilliseconds - 1, 2 * kFallbackWakeMilliseconds - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni(c.ini);
        std::vector<int64_t> looks;
        // A glance at the path's stamps (the fallback's) is a look as well.
        fake_.onReadFileTimes = fake_.onReadPathTimes = [&](const char*) {
            if (clock_.now > kStartMs) looks.push_back(clock_.now - kStartMs);
        };
        Run(125 * kSecond, c.events);
        fake_.onReadFileTimes = fake_.onReadPathTimes = nullptr;
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(Starts("tick"), c.ini == hourly ? std::vector<int64_t>{0} : Every(0, kSecond, 125 * kSecond));
    }
}

// The fallback look, while the system tells the file's changes, glances at the path's
// stamps and opens the file only when they are not those of the schedule in use: a
// save whose notice was lost is still loaded at the next fallback look, one that
// changed the size alone included, and stamps that cannot be read this way leave it
// to the full look. Opens are the captures that open the file (ReadFileTimes).
TEST_F(WorkerTest, FallbackLookOpensTheFileOnlyWhenThePathsStampsChanged) {
    struct Case {
        const char* name;
        std::function<void()> save;  // at 2.5 s, its notice lost
        bool glancesFail;
        std::vector<int64_t> glances, opens, newStarts;
    };
    const std::string ini = "unit=1\n+task=1,0,tick\n";
    const std::string saved = ini + "+task=I,0,new\n";
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, false, {60000, 120000}, {}, {}},
        {"saved, its notice lost", [&] { WriteIni(saved, 2); }, false, {60000, 120000}, {60000, 60000}, {60000}},
        {"saved, the size alone changed", [&] { WriteIni(saved, 1); }, false, {60000, 120000}, {60000, 60000},
         {60000}},
        {"the path's stamps cannot be read", [] {}, true, {60000, 120000}, {60000, 120000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni(ini);
        if (c.glancesFail) fake_.Fail(FakeCall::ReadPathTimes, kFileNotFound);
        std::vector<int64_t> glances, opens;
        auto note = [&](std::vector<int64_t>* at) {
            return [this, at](const char*) {
                if (clock_.now > kStartMs) at->push_back(clock_.now - kStartMs);
            };
        };
        fake_.onReadPathTimes = note(&glances);
        fake_.onReadFileTimes = note(&opens);
        Run(125 * kSecond, {{2500, c.save, WakeReason::kTimeUp}});
        fake_.onReadFileTimes = fake_.onReadPathTimes = nullptr;
        fake_.Heal(FakeCall::ReadPathTimes);
        EXPECT_EQ(glances, c.glances);
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(Starts("new"), c.newStarts);
        EXPECT_EQ(Starts("tick"), Every(0, kSecond, 125 * kSecond));
    }
    EXPECT_EQ(log_.Text(), "");
}

// Captures fail for a while without a word; a change made meanwhile is seen by the
// first capture that succeeds again, and loaded once it has settled.
TEST_F(WorkerTest, FailedCaptureChangesNothingAndSaysNothing) {
    struct Case {
        const char* name;
        bool savedMeanwhile;
        std::vector<int64_t> initStarts;
    };
    const std::vector<Case> cases = {
        {"unchanged file", false, {0}},
        {"saved while captures fail", true, {0, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteOldIni("unit=1\n+task=I,0,init\n+task=1,0,tick\n");
        Run(6 * kSecond, {{500, [&] {
                               fake_.Fail(FakeCall::ReadFileTimes, 5, 3);
                               if (c.savedMeanwhile) WriteIni("unit=1\n+task=I,0,init\n+task=1,0,tick\n", 2);
                           }}});
        EXPECT_EQ(Starts("init"), c.initStarts);
        EXPECT_EQ(Starts("tick"), Every(0, kSecond, 6 * kSecond));
    }
    EXPECT_EQ(log_.Text(), "");
}

// Saved at 2 s; a writer changes the file again just before one of the captures of
// the pass at 3 s that would load it: the first (the pass's own) or the one after
// the load. Either way that pass loads nothing, and the newest file is loaded a
// settle period after it was seen.
TEST_F(WorkerTest, ReloadDropsALoadTheFileChangedUnder) {
    struct Case {
        const char* name;
        int changeAtCapture;  // of the pass at 3 s; 0: no second change
        std::vector<int64_t> secondStarts, thirdStarts;
    };
    const std::vector<Case> cases = {
        {"settled and unchanged through the load", 0, {3000}, {}},
        {"changed before the pass looked", 1, {}, {4000}},
        {"changed during the load", 2, {}, {4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ScopedConsole console;
        WriteOldIni("unit=1\n+task=I,0,first\n");
        int captures = -1;  // counted from the pass at 3 s
        fake_.onReadFileTimes = [&](const char*) {
            if (captures < 0 || ++captures != c.changeAtCapture) return;
            WriteIni("unit=1\n+task=I,0,third\n", 3);
        };
        Run(8 * kSecond, {{2 * kSecond, [&] { WriteIni("unit=1\n+task=I,0,second\n", 2); }},
                          {3 * kSecond, [&] { captures = 0; }, WakeReason::kTimeUp}});
        fake_.onReadFileTimes = nullptr;
        EXPECT_EQ(Starts("first"), (std::vector<int64_t>{0}));
        EXPECT_EQ(Starts("second"), c.secondStarts);
        EXPECT_EQ(Starts("third"), c.thirdStarts);
        EXPECT_EQ(Listings(console.Text()), 2);
    }
}

// The file changes while the first load reads it (between the captures before and
// after it): that load is dropped, unlisted, and the file read again once settled.
TEST_F(WorkerTest, FirstLoadDuringAChangeIsReadAgain) {
    ScopedConsole console;
    WriteOldIni("+task=I,0,first\n");
    int captures = 0;
    fake_.onReadFileTimes = [&](const char*) {
        if (++captures == 2) WriteIni("+task=I,0,second\n", 2);
    };
    Run(5 * kSecond);
    fake_.onReadFileTimes = nullptr;
    EXPECT_EQ(Starts("first"), (std::vector<int64_t>{}));
    EXPECT_EQ(Starts("second"), (std::vector<int64_t>{kSettleMilliseconds}));
    std::string shown = console.Text();
    EXPECT_EQ(Listings(shown), 1) << shown;
    EXPECT_EQ(shown.find("first"), std::string::npos) << shown;
}

// A stop requested while the first load waits for the file to settle is a stop, not
// a failed start: the worker ends cleanly, having loaded and logged nothing.
TEST_F(WorkerTest, StopDuringTheFirstLoadsWaitEndsTheWorkerWithoutAFailure) {
    WriteIni("+task=I,0,first\n");
    clock_.onWait = [this](int64_t, int64_t*) {
        RequestStop();
        return WakeReason::kStopped;
    };
    EXPECT_EQ(RunWorker(ThisRun()), kNoError);
    clock_.onWait = nullptr;
    EXPECT_EQ(clock_.waits, (std::vector<int64_t>{kSettleMilliseconds}));
    EXPECT_TRUE(fake_.started.empty());
    EXPECT_EQ(log_.Text(), "");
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
        StopAtTheFirstWait();
        RunWorker(ThisRun());
        std::string log = ReadTextFile(logDir.File("case.log"));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_TRUE(clock_.waits.empty());
        EXPECT_TRUE(fake_.started.empty());
        fake_.Heal(FakeCall::ReadFileTimes);
        std::filesystem::remove(ini_);
        fake_.fileTimes.clear();
    }
}

// A sink of the caller's receives every message instead of the log, each with its
// kind, and the line of the task or entry it is about.
TEST_F(WorkerTest, MessagesGoToTheCallersSinkWithKindAndLine) {
    WriteOldIni("#bogus\n+task=0,0,x\n\n+task=1,0,bad\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 1);
    StopAtTheFirstWait();
    RecordingSink sink;
    EXPECT_EQ(RunWorkerWith(sink), kNoError);
    EXPECT_EQ(sink.TakeNew(), (std::vector<RecordedMessage>{
                                  {MessageKind::kReader, 1, "Ini perse error : #bogus\n\n"},
                                  {MessageKind::kTable, 2, "Interval time error : [0]unit : in command [0,0,x]\n"},
                                  {MessageKind::kTaskStart, 4, ExecuteError("bad", kNotFoundText)},
                              }));

    NewStop();
    std::filesystem::remove(ini_);
    fake_.fileTimes.clear();
    EXPECT_NE(RunWorkerWith(sink), kNoError);
    EXPECT_EQ(sink.TakeNew(), (std::vector<RecordedMessage>{
                                  {MessageKind::kReader, 0, "File open error : " + ini_ + "\n"},
                                  {MessageKind::kOther, 0, "ini file load error : [" + ini_ + "]\n"},
                              }));
    clock_.onWait = nullptr;
    EXPECT_EQ(log_.Text(), "");
}

// The message that the file keeps changing goes to the sink as a kind of its own.
// Rewritten every 0.4 s from 0.4 s, the file is unsettled from the pass at 0.4 s on:
// a pass a minute later says so, one a millisecond before that does not. The minute
// is written out here, so that a change to it shows.
TEST_F(WorkerTest, KeepsChangingIsSaidAtAMinuteUnsettledAndNotAMillisecondBefore) {
    struct Case {
        const char* name;
        int64_t lastPassAt;
        std::string log;
    };
    const std::string said = "ini file keeps changing : [" + ini_ + "] : the previous schedule runs on\n";
    const std::vector<Case> cases = {
        {"a millisecond before the minute", 400 + 60 * kSecond - 1, ""},
        {"at the minute", 400 + 60 * kSecond, said},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        TempDir logDir;
        SetLogPath(logDir.File("case.log").c_str());
        WriteOldIni("unit=1\n+task=1,0,x\n");
        std::vector<Event> events;
        for (int i = 1; i * 400 <= 60 * kSecond; ++i) {
            events.push_back({i * 400, [this, i] { WriteIni("unit=1\n+task=1,0,y\n", static_cast<uint64_t>(i + 1)); }});
        }
        events.push_back({c.lastPassAt, [] {}, WakeReason::kTimeUp});
        Run(c.lastPassAt + 1, events);
        EXPECT_EQ(ReadTextFile(logDir.File("case.log")), c.log);
    }
}

TEST_F(WorkerTest, KeepsChangingIsAMessageOfItsOwnKind) {
    WriteOldIni("unit=1\n+task=1,0,x\n");
    RecordingSink sink;
    int64_t rewrites = 0;
    clock_.onWait = [&](int64_t requested, int64_t* lasted) {
        if (clock_.now - kStartMs >= 70 * kSecond) {
            RequestStop();
            return WakeReason::kStopped;
        }
        *lasted = requested < 400 ? requested : 400;
        WriteIni("unit=1\n+task=1,0,y\n", static_cast<uint64_t>(2 + ++rewrites));
        fake_.changedAt = clock_.now + *lasted;
        return WakeReason::kFileChanged;
    };
    RunWorkerWith(sink);
    clock_.onWait = nullptr;
    EXPECT_EQ(sink.TakeNew(), (std::vector<RecordedMessage>{
                                  {MessageKind::kKeepsChanging, 0,
                                   "ini file keeps changing : [" + ini_ + "] : the previous schedule runs on\n"},
                              }));
}

TEST_F(WorkerTest, ConsoleModeShowsEveryStartAndEchoesMessages) {
    WriteOldIni("+task=1,0,bad\n+task=1,0,good\n");
    fake_.Fail(FakeCall::StartProcess, kFileNotFound, 1);
    ScopedConsole console;
    Run(500);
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
    StartedProcess process;
    EXPECT_TRUE(LaunchCommand(platform_->processes, fits.c_str(), &process, &error));
    ASSERT_EQ(fake_.started.size(), 1u);
    EXPECT_EQ(fake_.started[0], fits);

    EXPECT_FALSE(LaunchCommand(platform_->processes, tooLong.c_str(), &process, &error));
    EXPECT_EQ(error, NameTooLongErrorCode());
    EXPECT_EQ(fake_.started.size(), 1u);

    // Through the worker: such a task is refused at the load, once, and never started.
    const std::string command = kAbsoluteCommandStart + std::string(kCommandLineSize, 'b');
    WriteOldIni("+task=1,0," + command + "\n");
    Run(3 * kSecond);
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
    ASSERT_TRUE(first.Capture(*platform_, a.c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.fileTimes[b] = c.other;
        FileStamp second;
        ASSERT_TRUE(second.Capture(*platform_, b.c_str()));
        EXPECT_EQ(first.SameAs(second), c.same);
        EXPECT_EQ(second.SameAs(first), c.same);
    }
}

TEST_F(WorkerTest, FileStampCopiesValidAndTimesButNotTheErrorText) {
    const std::string present = dir_.File("present"), missing = dir_.File("missing");
    fake_.fileTimes[present] = Stamps(1, 2, 3);
    FileStamp failed;
    EXPECT_FALSE(failed.Capture(*platform_, missing.c_str()));
    EXPECT_FALSE(failed.Valid());
    EXPECT_EQ(std::string(failed.ErrorText()), "The system cannot find the file specified. : " + missing);

    FileStamp captured;
    ASSERT_TRUE(captured.Capture(*platform_, present.c_str()));
    failed.CopyFrom(captured);
    EXPECT_TRUE(failed.Valid());
    EXPECT_TRUE(failed.SameAs(captured));
    EXPECT_EQ(std::string(failed.ErrorText()), "The system cannot find the file specified. : " + missing);

    // A failed capture leaves the times it had.
    fake_.fileTimes.erase(present);
    EXPECT_FALSE(captured.Capture(*platform_, present.c_str()));
    EXPECT_TRUE(failed.SameAs(captured));
}


TEST_F(WorkerTest, FileStampComparesTheSize) {
    const std::string a = dir_.File("a"), b = dir_.File("b");
    fake_.fileTimes[a] = FileTimes{1, 2, 3, 100};
    fake_.fileTimes[b] = FileTimes{1, 2, 3, 101};
    FileStamp first, second;
    ASSERT_TRUE(first.Capture(*platform_, a.c_str()));
    ASSERT_TRUE(second.Capture(*platform_, b.c_str()));
    EXPECT_FALSE(first.SameAs(second));
    second.CopyFrom(first);
    EXPECT_TRUE(second.SameAs(first));
}

}  // namespace

namespace {

// A file that is no text file fails the start with a code of its own, before any
// wait: never an empty schedule. NUL bytes make one, and so does a mark that says
// UTF-16 where the text is none.
TEST_F(WorkerTest, AFileThatIsNoTextFailsTheStart) {
    std::string oddUtf16 = "\xFF\xFE";
    for (char c : std::string("+task=I,0,x\n")) oddUtf16 += std::string{c, '\0'};
    oddUtf16 += "!";
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"NUL bytes", std::string("+task=1,0,x\n\0", 13)},
        {"a UTF-16 mark before single-byte text", "\xFF\xFE+task=I,0,x\r\n+task=1,0,y\r\n"},
        {"a UTF-16 mark before an odd count of bytes", oddUtf16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        const std::string before = log_.Text();
        WriteOldIni(c.content);
        // A schedule that loaded would run until its first wait.
        StopAtTheFirstWait();
        EXPECT_EQ(RunWorker(ThisRun()), InvalidDataErrorCode());
        clock_.onWait = nullptr;
        EXPECT_TRUE(fake_.started.empty());
        EXPECT_TRUE(clock_.waits.empty());
        EXPECT_EQ(log_.Text().substr(before.size()),
                  "Not a text file error : " + ini_ + "\nini file load error : [" + ini_ + "]\n");
    }
}

// A file with NUL bytes saved for a reload is refused as at the start: the schedule
// in use runs on.
TEST_F(WorkerTest, AFileWithNulBytesAtAReloadKeepsTheScheduleInUse) {
    const std::string log = log_.Text();
    WriteOldIni("+task=1,0,tick\n");
    Run(80 * kSecond, {{16 * kSecond, [&] {
                            WriteFile(ini_, std::string("+task=I,0,other\n\0", 17));
                            fake_.fileTimes[ini_].lastWrite = 2;
                        }}});
    EXPECT_EQ(Starts("tick"), (std::vector<int64_t>{0, kMinute}));
    EXPECT_EQ(Starts("other"), std::vector<int64_t>{});
    EXPECT_NE(log_.Text().find("Not a text file error : " + ini_ + "\n", log.size()), std::string::npos);
}


// A task for one computer starts on that computer alone, however its block's
// directives are written: blanks after the '#' are read as in C; a word in
// another case refuses its whole block on every computer, as does a branch after
// the level's #else.
TEST_F(WorkerTest, ATaskForOneComputerNeverStartsOnAnother) {
    const std::string ini =
        "unit=60\n"
        "#  if defined(PROD)\n+task=I,0,prod-blanks\n#  endif\n"
        "#IF defined(PROD)\n+task=I,0,prod-case\n#ENDIF\n"
        "#if defined(PROD)\n+task=I,0,prod\n#else\n+task=I,0,other\n#else\n+task=I,0,second-else\n#endif\n"
        "+task=I,0,everywhere\n";
    const std::vector<std::string> names = {"prod-blanks", "prod-case", "prod", "other", "second-else", "everywhere"};
    const struct {
        const char* computer;
        std::vector<std::string> started;
    } cases[] = {
        {"WEB07", {"other", "everywhere"}},
        {"PROD", {"prod-blanks", "prod", "everywhere"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.computer);
        Restart();
        const std::string before = log_.Text();
        fake_.computerName = c.computer;
        WriteOldIni(ini);
        Run(2 * kMinute);
        std::vector<std::string> started;
        for (const std::string& name : names) {
            if (Starts(name) == std::vector<int64_t>{0}) started.push_back(name);
        }
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(fake_.started.size(), c.started.size());
        EXPECT_EQ(log_.Text().substr(before.size()),
                  "Condition error : #IF defined(PROD)\nCondition error : #ENDIF\n"
                  "Condition order error : #else after the #else of line 10\n");
    }
}

// The console shows a command as the log would: DEL, and where texts are UTF-8
// U+009B (a terminal's control sequence introducer), as '?'.
TEST_F(WorkerTest, ConsoleLinesShowACommandsControlCharactersAsTheLogDoes) {
    TextsOfCodePage utf8(true);
    platform_.emplace(Replaced(*platform_, utf8));
    // What the process's entry would say of that encoding.
    ScopedUtf8Controls utf8Controls(true);
    WriteOldIni("+task=1,0,x\x7F\xC2\x9B" "2J\n");
    ScopedConsole console;
    Run(500);
    ASSERT_EQ(fake_.started, std::vector<std::string>{Command("x\x7F\xC2\x9B" "2J")});
    const std::string shown = console.Text();
    EXPECT_NE(shown.find("ocommand [" + Command("x??2J") + "]\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Exec [" + Command("x??2J") + "]\n"), std::string::npos) << shown;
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
    EXPECT_EQ(RunWorker(ThisRun()), 5u);
    std::remove("default.ini");
    EXPECT_TRUE(fake_.started.empty());
    EXPECT_EQ(fake_.Calls(FakeCall::OpenReadFile), 0);
    EXPECT_EQ(log_.Text(), "");
    EXPECT_EQ(console.Text(), "Executable path error : [Access is denied. (0x5)] : the program does not start\n");
}

}  // namespace

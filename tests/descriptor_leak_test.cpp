// No descriptor or handle outlives a load: the worker on the system's own platform
// reloads a changed schedule many times, and the process holds no more open files
// at the end than after its first reloads. Only time is simulated, so that the
// passes follow one another at once. Nor does one outlive a watch of the file that
// followed its path to a new directory, nor one of a followed process whose end
// was taken.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/wait.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "scheduler/worker_messages.h"
#include "support/ended_processes.h"
#include "support/fake_platform.h"
#include "support/relocated_file_system.h"
#include "support/test_files.h"
#include "support/test_platform.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kReloads = 200;
constexpr int kWarmUpReloads = 10;

// What this process holds open. Linux: the entries of /proc/self/fd, and the watches
// of its inotify descriptors. Windows: the C runtime's descriptors, plus the process's
// handle count where the system reports one (Wine gives 0).
struct OpenFiles {
    long descriptors = 0;
    long handles = 0;
    long watches = 0;
    bool operator==(const OpenFiles& other) const {
        return descriptors == other.descriptors && handles == other.handles && watches == other.watches;
    }
};

std::ostream& operator<<(std::ostream& out, const OpenFiles& open) {
    return out << open.descriptors << " descriptors, " << open.handles << " handles, " << open.watches
               << " inotify watches";
}

#if !defined(_WIN32)
// The lines of the descriptor's /proc/self/fdinfo entry that are inotify watches.
long InotifyWatches(const fs::path& descriptor) {
    std::ifstream info(fs::path("/proc/self/fdinfo") / descriptor.filename());
    long watches = 0;
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("inotify wd:", 0) == 0) ++watches;
    }
    return watches;
}
#endif

OpenFiles CountOpenFiles() {
    OpenFiles open;
#if defined(_WIN32)
    constexpr int kDescriptorLimit = 8192;
    for (int descriptor = 0; descriptor < kDescriptorLimit; ++descriptor) {
        if (_get_osfhandle(descriptor) != -1) ++open.descriptors;
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles)) open.handles = static_cast<long>(handles);
#else
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        ++open.descriptors;
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == "anon_inode:inotify") open.watches += InotifyWatches(entry.path());
    }
#endif
    return open;
}

#if defined(_WIN32)
// Wine reports no handle count, but hands out the lowest free handle first: a handle
// left open raises the one a new object gets.
uintptr_t FirstFreeHandle() {
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return reinterpret_cast<uintptr_t>(probe);
}
// Every handle of the process, whatever its kind, counted one by one where the
// system gives no count (Wine): handle values are multiples of 4.
long OpenHandles() {
    constexpr uintptr_t kHandleStep = 4;
    constexpr uintptr_t kHighestProbed = 1 << 16;
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return static_cast<long>(count);
    long open = 0;
    for (uintptr_t value = kHandleStep; value < kHighestProbed; value += kHandleStep) {
        DWORD flags = 0;
        open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
    }
    return open;
}
#else
uintptr_t FirstFreeHandle() {
    return 0;
}
long OpenHandles() {
    return 0;
}
#endif

// A clock of the test's: each sleep moves it on; each pause between passes (the
// default unit's eight seconds, not the one-second wait for a changed file to settle)
// hands the pass to the test; its waits are such sleeps, of whole seconds rounded up.
// A stop request still ends the system's sleeps.
class ReloadingClock : public Clock, public Waiter {
public:
    int64_t Now() override { return now_; }
    void InterruptSleeps() override { SystemClock().InterruptSleeps(); }
    void ResumeSleeps() override { SystemClock().ResumeSleeps(); }
    void SleepSeconds(uint32_t seconds) override {
        now_ += seconds;
        if (seconds == kSettleMilliseconds / 1000) return;
        ++sleeps;
        if (onSleep) onSleep();
    }
    WakeReason Wait(int64_t milliseconds) override {
        if (milliseconds > 0) SleepSeconds(static_cast<uint32_t>((milliseconds + 999) / 1000));
        return WakeReason::kTimeUp;
    }

    int sleeps = 0;
    std::function<void()> onSleep;

private:
    int64_t now_ = 1000000;
};

// Every reload reads a reference, a directive, a task that never comes due, and a
// refused task whose message goes to the log.
std::string Schedule(int round) {
    return "#define LOADED\n"
           "name=round" + std::to_string(round) + "\n"
           "#if defined(LOADED)\n"
           "+task=\"1,1000,%%name%%\"\n"
           "#endif\n"
           "+task=0,0,refused\n";
}

TEST(DescriptorLeak, NoDescriptorOrHandleOutlivesAReload) {
    TempDir dir;
    // The system's platform with the executable in the test's directory.
    RelocatedFileSystem files(dir.File("morvane.exe"));
    ReloadingClock clock;
    const Platform platform =
        Replaced(Replaced(Replaced(SystemPlatform(), files), static_cast<Clock&>(clock)), static_cast<Waiter&>(clock));
    StopRequest stop(platform.clock);
    ScopedLog log;
    ScopedConsole console;  // console mode: no service manager to report to
    const std::string ini = dir.File("morvane.ini");
    WriteFile(ini, Schedule(0));
    const fs::file_time_type written = fs::last_write_time(ini);

    const OpenFiles beforeRun = CountOpenFiles();
    OpenFiles afterWarmUp;
    OpenFiles atLastReload;
    clock.onSleep = [&] {
        const int round = clock.sleeps;
        if (round == kWarmUpReloads) afterWarmUp = CountOpenFiles();
        if (round == kReloads) {
            atLastReload = CountOpenFiles();
            stop.Request();
            return;
        }
        // A new stamp for every round, whatever the file system's clock resolution.
        WriteFile(ini, Schedule(round));
        fs::last_write_time(ini, written + std::chrono::seconds(round));
    };

    RunWorker(WorkerRun{platform, stop, NoWorkerStatus()});
    const OpenFiles atEnd = CountOpenFiles();
    clock.onSleep = nullptr;

    ASSERT_EQ(clock.sleeps, kReloads);
    // Each load logged its refused task: the reloads did happen.
    const std::string text = log.Text();
    size_t messages = 0;
    for (size_t at = 0; (at = text.find("Interval time error", at)) != std::string::npos; ++at) ++messages;
    EXPECT_EQ(messages, static_cast<size_t>(kReloads));
    EXPECT_EQ(atLastReload, afterWarmUp);
    // What the run holds for its whole length (the state file's lock) ends with it.
    EXPECT_EQ(atEnd, beforeRun);
}

// The system's watch of a file whose directory is renamed and made anew, again and
// again: each save in the new directory ends a wait, and the watch that follows the
// path holds no more open at the end than after its first rounds.
TEST(DescriptorLeak, NoDescriptorOrHandleOutlivesAWatchThatFollowedItsPath) {
    constexpr int kRounds = 40;
    constexpr int kWarmUpRounds = 5;
    constexpr int64_t kEnoughForAnEvent = 10000;
    TempDir top;
    const std::string dir = top.File("app");
    const std::string ini = dir + PathSeparator() + "morvane.ini";
    fs::create_directory(dir);
    WriteFile(ini, Schedule(0));
    SystemClock().ResumeSleeps();
    Waiter& waiter = SystemWaiter();
    ASSERT_TRUE(waiter.WatchFile(ini.c_str()));

    OpenFiles afterWarmUp;
    uintptr_t firstFreeAfterWarmUp = 0;
    for (int round = 1; round <= kRounds; ++round) {
        // Each renamed directory stays: a watch of it left behind would stay too.
        fs::rename(dir, top.File("app." + std::to_string(round)));
        fs::create_directory(dir);
        WriteFile(ini, Schedule(round));
        ASSERT_EQ(waiter.Wait(kEnoughForAnEvent), WakeReason::kFileChanged) << "round " << round;
        if (round == kWarmUpRounds) {
            afterWarmUp = CountOpenFiles();
            firstFreeAfterWarmUp = FirstFreeHandle();
        }
    }
    const OpenFiles atEnd = CountOpenFiles();
    const uintptr_t firstFreeAtEnd = FirstFreeHandle();
    waiter.StopWatching();

    EXPECT_EQ(atEnd, afterWarmUp);
    EXPECT_LE(firstFreeAtEnd, firstFreeAfterWarmUp);
}

// Whether condition holds, looked at again and again for a while.
bool HeldWithin(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

#if !defined(_WIN32)
// The processes whose parent is this process, zombies included.
int Children() {
    const std::string self = std::to_string(getpid());
    int children = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::string stat = ReadFile(entry.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        std::string rest = stat.substr(close + 4);  // "ppid ..." after the state
        children += rest.substr(0, rest.find(' ')) == self;
    }
    return children;
}
#else
int Children() {
    return 0;  // a Windows process leaves nothing behind but the handle it was given
}
#endif

// Many followed processes running at once and ending together: each end is taken
// once, none is lost, and nothing of them stays open (nor a zombie on Linux).
TEST(DescriptorLeak, NoDescriptorHandleOrZombieOutlivesTheTakenEndsOfManyProcesses) {
    constexpr int kProcesses = 1024;
    constexpr int kWarmUp = 8;
    constexpr int kExitCode = 7;
    // Each runs long enough for all of them to be started meanwhile.
    const std::string arguments = "2000 " + std::to_string(kExitCode);
    SystemClock().ResumeSleeps();
    // A few first, so that what the system keeps once for every process is there.
    for (int i = 0; i < kWarmUp; ++i) ASSERT_NE(StartFollowedEnder("0 0").id, 0u);
    ASSERT_EQ(TakeEnds(kWarmUp).size(), static_cast<size_t>(kWarmUp));
    const OpenFiles before = CountOpenFiles();
    const long handlesBefore = OpenHandles();

    std::set<uint32_t> running;
    // Under Wine, one start of a thousand on a loaded machine can fail with a code of
    // its own (1359) that a second start does not meet: what is followed here is ends.
    constexpr int kAttempts = 3;
    for (int i = 0; i < kProcesses; ++i) {
        StartedProcess started = StartFollowedEnder(arguments, kAttempts);
        ASSERT_NE(started.id, 0u) << "start " << i;
        ASSERT_TRUE(running.insert(started.id).second) << "id given twice: " << started.id;
    }
    EXPECT_EQ(SystemProcessStarter().FollowedCount(), kProcesses);
    std::vector<ProcessEnd> ends = TakeEnds(kProcesses);
    int wrongStatus = 0;
    for (const ProcessEnd& end : ends) {
        EXPECT_EQ(running.erase(end.process.id), 1u) << "an end taken twice, or of a process not started: "
                                                      << end.process.id;
        wrongStatus += !end.statusKnown || end.bySignal || end.code != kExitCode;
    }
    EXPECT_EQ(ends.size(), static_cast<size_t>(kProcesses));
    EXPECT_TRUE(running.empty()) << running.size() << " ends lost";
    EXPECT_EQ(wrongStatus, 0);
    EXPECT_EQ(SystemProcessStarter().FollowedCount(), 0);
    EXPECT_EQ(Children(), 0);
    EXPECT_EQ(CountOpenFiles(), before);
    // The system's thread pool keeps the threads of its waits a few seconds after
    // their last wait goes (Wine: about 3 s), with their handles.
    EXPECT_TRUE(HeldWithin([&] { return OpenHandles() <= handlesBefore; }))
        << OpenHandles() << " handles open, " << handlesBefore << " before";
}

}  // namespace

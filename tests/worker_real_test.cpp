// The worker on the system's own platform, with unit=1: real processes (the
// morvane_marker helper), real file stamps, real sleeps. Only the executable's
// path is moved into a fresh directory, so each test has its own configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "platform/platform.h"
#include "scheduler/launch_command.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/relocated_file_system.h"
#include "support/test_files.h"
#include "support/test_platform.h"

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr char kExecutableSuffix[] = ".exe";
constexpr uint32_t kNotAProgramError = 193;  // ERROR_BAD_EXE_FORMAT
#else
constexpr char kExecutableSuffix[] = "";
constexpr uint32_t kNotAProgramError = 13;  // EACCES: no execute permission
#endif
constexpr uint32_t kFileNotFoundError = 2;  // ENOENT and ERROR_FILE_NOT_FOUND alike
constexpr auto kPatience = std::chrono::seconds(30);

// The marker helper is built beside the test programs.
std::string MarkerPath() {
    char self[kPathSize];
    if (!SystemFileSystem().ExecutablePath(self, sizeof self, nullptr)) return "";
    std::string path = self;
    return path.substr(0, path.find_last_of("\\/") + 1) + "morvane_marker" + kExecutableSuffix;
}

bool WaitUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    int count = 0;
    for (const std::string& each : lines) count += each == line;
    return count;
}

// A task line whose command runs the marker, which appends words to file. The
// value is quoted for its blanks; the paths themselves have none.
std::string MarkerTask(const std::string& timing, const std::string& file, const std::string& words) {
    return "+task=\"" + timing + "," + MarkerPath() + " " + file + " " + words + "\"\n";
}

class RealWorkerTest : public ::testing::Test {
protected:
    RealWorkerTest()
        : files_(dir_.File("morvane.exe")),
          platform_(Replaced(SystemPlatform(), files_)),
          ini_(dir_.File("morvane.ini")) {
        NewStop();
    }
    ~RealWorkerTest() override { StopWorker(); }

    // A new run's stop, not requested: the system clock's sleeps last their full time again.
    void NewStop() { stop_.emplace(platform_.clock); }
    void RequestStop() { stop_->Request(); }
    // What the worker is handed: outside the service manager, no status to report.
    WorkerRun ThisRun() { return WorkerRun{platform_, *stop_, NoWorkerStatus()}; }

    void StartWorker() {
        worker_ = std::thread([this] { RunWorker(ThisRun()); });
    }
    void StopWorker() {
        if (!worker_.joinable()) return;
        RequestStop();
        worker_.join();
        NewStop();
    }

    // The worker may have the file open at this moment (a Windows writer or
    // remover then meets a sharing violation): try again for a while.
    void SaveIni(const std::string& content) {
        ASSERT_TRUE(WaitUntil([&] {
            std::ofstream out(ini_, std::ios::binary | std::ios::trunc);
            out << content;
            out.close();
            return !out.fail();
        }));
    }
    void RemoveIni() {
        ASSERT_TRUE(WaitUntil([&] {
            std::error_code error;
            fs::remove(ini_, error);
            return !fs::exists(ini_, error);
        }));
    }

    TempDir dir_;
    RelocatedFileSystem files_;
    // The system's own, with the executable moved to dir_.
    const Platform platform_;
    std::optional<StopRequest> stop_;
    ScopedLog log_;
    // Outside the service manager the worker runs in console mode, as a foreground run does.
    ScopedConsole console_;
    std::string ini_;
    std::thread worker_;
};

// Version v of a schedule: an I task notes each load in loads.txt, a periodic
// task notes every second in ticks.txt which version is running.
std::string Schedule(const TempDir& dir, int version) {
    std::string v = std::to_string(version);
    return "unit=1\n" + MarkerTask("I,0", dir.File("loads.txt"), "loaded " + v) +
           MarkerTask("1,0", dir.File("ticks.txt"), v);
}

// Each load shows its listing on the console. Under Wine the creation
// time follows every write; on both systems a rewrite changes the last-write time.
TEST_F(RealWorkerTest, SavingReloadsDeletingKeepsScheduleRecreatingReloads) {
    const std::string loads = dir_.File("loads.txt"), ticks = dir_.File("ticks.txt");
    auto loadLines = [&] { return Lines(ReadTextFile(loads)); };
    auto ticksOf = [&](const std::string& version) { return Count(Lines(ReadTextFile(ticks)), version); };

    SaveIni(Schedule(dir_, 1));
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return loadLines().size() == 1 && ticksOf("1") >= 1; })) << log_.Text();

    SaveIni(Schedule(dir_, 2));
    ASSERT_TRUE(WaitUntil([&] { return loadLines().size() == 2 && ticksOf("2") >= 1; })) << ReadTextFile(loads);

    RemoveIni();
    int ticksAtRemoval = ticksOf("2");
    ASSERT_TRUE(WaitUntil([&] { return ticksOf("2") >= ticksAtRemoval + 3; })) << ReadTextFile(ticks);
    EXPECT_EQ(loadLines().size(), 2u);

    SaveIni(Schedule(dir_, 3));
    ASSERT_TRUE(WaitUntil([&] { return loadLines().size() == 3 && ticksOf("3") >= 1; })) << ReadTextFile(loads);
    StopWorker();

    EXPECT_EQ(loadLines(), (std::vector<std::string>{"loaded 1", "loaded 2", "loaded 3"}));
    std::vector<std::string> shown = Lines(console_.Text());
    EXPECT_EQ(Count(shown, "Task list"), 3) << console_.Text();
    EXPECT_GE(Count(shown, "Exec [" + MarkerPath() + " " + ticks + " 2]"), 3) << console_.Text();
    EXPECT_EQ(log_.Text(), "");
}

// The message carries the system's text for the failure, without its line break.
TEST_F(RealWorkerTest, CommandThatCannotStartGivesExecuteErrorWithSystemText) {
    struct Case {
        const char* name;
        std::string program;
        bool exists;
        uint32_t error;
    };
    const std::vector<Case> cases = {
        {"missing program", dir_.File(std::string("no-such-program") + kExecutableSuffix), false, kFileNotFoundError},
        {"not a program", dir_.File("not-a-program.txt"), true, kNotAProgramError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.exists) WriteFile(c.program, "plain text\n");
        SetLogPath(dir_.File(std::string(c.name) + ".log").c_str());
        SaveIni("unit=1\n+task=B,0,\"" + c.program + " argument\"\n");
        StartWorker();
        std::string log;
        ASSERT_TRUE(WaitUntil([&] {
            log = ReadTextFile(dir_.File(std::string(c.name) + ".log"));
            return !log.empty();
        }));
        StopWorker();

        std::vector<std::string> lines = Lines(log);
        ASSERT_FALSE(lines.empty()) << log;
        char text[kErrorTextSize];
        std::string expectedText = SystemErrorText(platform_.errors, c.error, text, sizeof text);
        EXPECT_FALSE(expectedText.empty());
        EXPECT_EQ(expectedText.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(lines[0], "Execute error : file [" + c.program + " argument] : [" + expectedText + "]");
    }
}

#if !defined(_WIN32)

// The state letter of each process whose parent is this process.
std::vector<char> ChildStates() {
    std::vector<char> states;
    const std::string self = std::to_string(getpid());
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::string stat = ReadFile(entry.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        std::string rest = stat.substr(close + 2);  // "S ppid ..."
        size_t space = rest.find(' ', 2);
        if (rest.substr(2, space - 2) == self) states.push_back(rest[0]);
    }
    return states;
}

// Children are never waited for, yet none is left a zombie.
TEST_F(RealWorkerTest, BurstOfStartsLeavesNoZombie) {
    constexpr int kStarts = 200;
    const std::string burst = dir_.File("burst.txt");
    const std::string command = "\"" + MarkerPath() + "\" " + burst + " started";
    StartedProcess process;
    for (int i = 0; i < kStarts; ++i) {
        ASSERT_TRUE(LaunchCommand(platform_.processes, command.c_str(), &process, nullptr)) << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return Lines(ReadFile(burst)).size() == kStarts; }));
    std::vector<char> children;
    EXPECT_TRUE(WaitUntil([&] {
        children = ChildStates();
        return children.empty();
    })) << "children left: " << children.size() << ", zombies: " << std::count(children.begin(), children.end(), 'Z');
    // Each start was followed: its end is taken, as the worker would take it.
    ProcessEnd ends[kStarts];
    int taken = 0;
    for (int got; (got = platform_.processes.TakeEnded(ends, kStarts)) > 0;) taken += got;
    EXPECT_EQ(taken, kStarts);
}

// The mask line of /proc/PID/status for key ("SigIgn", "SigBlk"), as a number.
unsigned long long SignalMask(const std::string& status, const std::string& key) {
    for (const std::string& line : Lines(status)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stoull(line.substr(key.size() + 1), nullptr, 16);
    }
    ADD_FAILURE() << "no " << key << " line in: " << status;
    return ~0ull;
}

// The starter ignores SIGINT, and SIGIO as the program does from its start (a read
// lease's break raises it), and blocks SIGINT; the child sees none of it.
TEST_F(RealWorkerTest, ChildStartsWithDefaultSignalDispositionsAndEmptyMask) {
    const std::string report = dir_.File("signals.txt");
    const std::string command = "\"" + MarkerPath() + "\" --signals " + report;
    const std::vector<int> ignored = {SIGINT, SIGIO};
    std::vector<struct sigaction> previous(ignored.size());
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (size_t i = 0; i < ignored.size(); ++i) ASSERT_EQ(sigaction(ignored[i], &ignore, &previous[i]), 0);
    sigset_t blocked, previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);

    StartedProcess process;
    bool started = LaunchCommand(platform_.processes, command.c_str(), &process, nullptr);

    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    for (size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &previous[i], nullptr);
    ASSERT_TRUE(started);
    std::string status;
    ASSERT_TRUE(WaitUntil([&] {
        status = ReadFile(report);
        return status.find("SigBlk") != std::string::npos && status.find("SigIgn") != std::string::npos;
    }));
    // glibc keeps its two internal signals (32 and 33) ignored in the child; every other is at its default.
    constexpr unsigned long long kInternalSignals = (1ull << 31) | (1ull << 32);
    const unsigned long long ignoredInChild = SignalMask(status, "SigIgn");
    for (int signalNumber : ignored) {
        EXPECT_EQ(ignoredInChild & (1ull << (signalNumber - 1)), 0u) << "signal " << signalNumber << " ignored";
    }
    EXPECT_EQ(ignoredInChild & ~kInternalSignals, 0u) << status;
    EXPECT_EQ(SignalMask(status, "SigBlk"), 0u) << status;
}

// A reader blocked in opening the FIFO at path goes on once a writer came and went.
void ReleaseFifoReader(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
}

// A FIFO at the configuration path, at start or swapped in later, is refused
// without waiting for a writer, and so is a directory: the schedule that ran
// before goes on until a regular file comes back. Swapped in, either one fails
// the capture of the stamps, which says nothing, as a deleted file does.
TEST_F(RealWorkerTest, FifoOrDirectoryAtTheConfigurationPathIsRefusedWithoutBlocking) {
    const std::string refused = "File open error : " + ini_;
    auto refusals = [&] { return Count(Lines(log_.Text()), refused); };
    ASSERT_EQ(mkfifo(ini_.c_str(), 0600), 0);
    bool ended = false;
    worker_ = std::thread([this, &ended] {
        RunWorker(ThisRun());
        ended = true;
    });
    bool returned = WaitUntil([&] { return log_.Text().find("ini file load error") != std::string::npos; });
    if (!returned) ReleaseFifoReader(ini_);
    StopWorker();
    ASSERT_TRUE(returned && ended) << "the worker waited in opening the FIFO";
    EXPECT_EQ(log_.Text(), refused + "\nini file load error : [" + ini_ + "]\n");

    const std::string loads = dir_.File("loads.txt"), ticks = dir_.File("ticks.txt");
    auto ticksOf = [&](const std::string& version) { return Count(Lines(ReadTextFile(ticks)), version); };
    ASSERT_EQ(unlink(ini_.c_str()), 0);
    SaveIni(Schedule(dir_, 1));
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return ticksOf("1") >= 1; })) << log_.Text();

    const std::string swap = dir_.File("swap.ini");
    ASSERT_EQ(mkfifo(swap.c_str(), 0600), 0);
    ASSERT_EQ(rename(swap.c_str(), ini_.c_str()), 0);
    int ticksAtSwap = ticksOf("1");
    bool ranOn = WaitUntil([&] { return ticksOf("1") >= ticksAtSwap + 3; });
    if (!ranOn) ReleaseFifoReader(ini_);
    ASSERT_TRUE(ranOn) << log_.Text();

    ASSERT_EQ(unlink(ini_.c_str()), 0);
    ASSERT_EQ(mkdir(ini_.c_str(), 0700), 0);
    ticksAtSwap = ticksOf("1");
    ASSERT_TRUE(WaitUntil([&] { return ticksOf("1") >= ticksAtSwap + 3; })) << log_.Text();

    ASSERT_EQ(rmdir(ini_.c_str()), 0);
    SaveIni(Schedule(dir_, 2));
    ASSERT_TRUE(WaitUntil([&] { return ticksOf("2") >= 1; })) << log_.Text();
    StopWorker();
    EXPECT_EQ(Lines(ReadTextFile(loads)), (std::vector<std::string>{"loaded 1", "loaded 2"}));
    EXPECT_EQ(refusals(), 1) << log_.Text();
}

#endif

// The system's sleep is a wait that a stop request ends at once, in progress or
// later, until a new run's stop replaces it. The bounds are loose: an hour against seconds.
TEST_F(RealWorkerTest, StopRequestEndsTheSystemsSleepsUntilCleared) {
    using Clock = std::chrono::steady_clock;
    const auto patience = std::chrono::seconds(10);
    auto started = Clock::now();
    std::thread sleeper([this] { platform_.clock.SleepSeconds(3600); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RequestStop();
    sleeper.join();
    EXPECT_LT(Clock::now() - started, patience);

    started = Clock::now();
    platform_.clock.SleepSeconds(3600);
    EXPECT_LT(Clock::now() - started, patience) << "a sleep after the stop request";
    // The worker's wait ends for the stop too, and says so: not at its time, which is short.
    EXPECT_EQ(platform_.waiter.Wait(2000), WakeReason::kStopped) << "a wait after the stop request";

    NewStop();
    started = Clock::now();
    platform_.clock.SleepSeconds(1);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(900)) << "a sleep after the stop was cleared";
}

// The capture opens the file: a directory has no stamps; a file's size is part of them.
TEST_F(RealWorkerTest, CaptureOpensARegularFileAndTakesItsSize) {
    const std::string file = dir_.File("sized.txt");
    WriteFile(file, "12345");
    FileTimes times = {};
    ASSERT_TRUE(platform_.files.ReadFileTimes(file.c_str(), &times, nullptr));
    EXPECT_EQ(times.size, 5u);
    fs::create_directory(dir_.File("folder"));
    EXPECT_FALSE(platform_.files.ReadFileTimes(dir_.File("folder").c_str(), &times, nullptr));
#if !defined(_WIN32)
    // A FIFO neither blocks the capture nor passes for a file.
    ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(platform_.files.ReadFileTimes(dir_.File("fifo").c_str(), &times, nullptr));
#endif
}

#if !defined(_WIN32)

// The stop that the signal handler requests: a handler is handed nothing.
std::atomic<StopRequest*> g_signalledStop{nullptr};

void StopFromSignal(int) {
    StopRequest* stop = g_signalledStop.load();
    if (stop != nullptr) stop->Request();
}

// The Linux console's fallback handler requests the stop in signal context.
TEST_F(RealWorkerTest, StopRequestedFromASignalHandlerEndsTheWorkersPause) {
    SaveIni("unit=86400\n" + MarkerTask("I,0", dir_.File("started.txt"), "started"));
    g_signalledStop.store(&*stop_);
    struct sigaction action = {}, previous = {};
    action.sa_handler = StopFromSignal;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(dir_.File("started.txt")).empty(); })) << log_.Text();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto started = std::chrono::steady_clock::now();
    pthread_kill(worker_.native_handle(), SIGUSR1);
    worker_.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    sigaction(SIGUSR1, &previous, nullptr);
    g_signalledStop.store(nullptr);
}

void ReturnAtOnce(int) {}

// Any handled signal (a child's end, say) interrupts the system's wait; only a stop
// request ends the sleep early. Three signals during a sleep of one second.
TEST_F(RealWorkerTest, SignalThatIsNoStopRequestLeavesTheSleepItsWholeTime) {
    struct sigaction action = {}, previous = {};
    action.sa_handler = ReturnAtOnce;  // without SA_RESTART: the wait ends with EINTR
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    const pthread_t sleeper = pthread_self();
    std::thread signaller([sleeper] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pthread_kill(sleeper, SIGUSR2);
        }
    });
    auto started = std::chrono::steady_clock::now();
    platform_.clock.SleepSeconds(1);
    auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    signaller.join();
    sigaction(SIGUSR2, &previous, nullptr);
    EXPECT_GE(slept.count(), 900);
}

#endif

}  // namespace

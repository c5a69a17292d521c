// The Linux service host: the real service host, service runtime and worker talking
// the notify protocol to a socket that the test holds in systemd's place, and
// install and remove writing unit files into a directory of the test's.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/console.h"
#include "foundation/control_mask.h"
#include "host/installer.h"
#include "host/service_runtime.h"
#include "platform/platform.h"
#include "platform/posix/notify_message.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/system_log.h"
#include "platform/posix/systemctl.h"
#include "platform/posix/systemd_unit.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/relocated_file_system.h"
#include "support/run_main.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {

constexpr int kPatienceMilliseconds = 30000;
constexpr char kNotifySocket[] = "NOTIFY_SOCKET";

// The service host takes SIGTERM with sigwait(): it is blocked here, before any
// thread of the test program starts, so every thread inherits the block and a
// SIGTERM sent to the process waits for the service host.
const bool g_stopSignalBlocked = [] {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    return pthread_sigmask(SIG_BLOCK, &stop, nullptr) == 0;
}();

// The system's file system with the executable moved to a path of the test's, and a
// hook that runs before the file stamps are read (by the worker, between its
// start-up reports).
class HookedFileSystem : public RelocatedFileSystem {
public:
    using RelocatedFileSystem::RelocatedFileSystem;

    bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) override {
        if (beforeFileTimes) beforeFileTimes();
        return inner_.ReadFileTimes(path, times, error);
    }

    std::function<void()> beforeFileTimes;
};

// Console output into a file, outside console mode (the service's and the installer's output).
class ConsoleCapture {
public:
    ConsoleCapture() : path_(dir_.File("console.txt")), stream_(std::fopen(path_.c_str(), "wb")) {
        SetConsoleStream(stream_);
    }
    ~ConsoleCapture() {
        SetConsoleStream(nullptr);
        std::fclose(stream_);
    }
    std::string Take() {
        std::fflush(stream_);
        std::string text = ReadFile(path_);
        SetConsoleStream(nullptr);
        std::fclose(stream_);
        stream_ = std::fopen(path_.c_str(), "wb");
        SetConsoleStream(stream_);
        return text;
    }

private:
    TempDir dir_;
    std::string path_;
    FILE* stream_;
};

// systemd's side of the notify protocol: a datagram socket at a path, or under
// an abstract name (written with a leading '@', as NOTIFY_SOCKET writes it).
class NotifyListener {
public:
    NotifyListener(const std::string& address) : address_(address) {
        descriptor_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un socketAddress = {};
        socketAddress.sun_family = AF_UNIX;
        std::memcpy(socketAddress.sun_path, address.data(), address.size());
        if (address[0] == '@') socketAddress.sun_path[0] = '\0';
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        bound_ = bind(descriptor_, reinterpret_cast<sockaddr*>(&socketAddress), length) == 0;
    }
    ~NotifyListener() {
        close(descriptor_);
        if (address_[0] == '/') unlink(address_.c_str());
    }
    bool Bound() const { return bound_; }

    // The next datagram; "" when none came within the patience.
    std::string Receive() {
        pollfd waiting = {descriptor_, POLLIN, 0};
        if (poll(&waiting, 1, kPatienceMilliseconds) != 1) return "";
        char buffer[4096];
        ssize_t got = recv(descriptor_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
    }

private:
    std::string address_;
    int descriptor_;
    bool bound_ = false;
};

void SendStopSignal() {
    kill(getpid(), SIGTERM);
}

// A SIGTERM sent to the process that no thread has taken yet.
bool StopSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGTERM) == 1;
}

// Waits, within the patience, until condition holds; false when it never did.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The system's service host and event log, with the stop exit code of the service
// runtime that the program hands the host noted as it stands once the host returns
// and at every machinery error event (only the runtime writes those, while it lives):
// the last one noted is the code that the program's run ended with.
class RuntimeWatch : public ServiceHost, public EventLog {
public:
    bool RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) override {
        runtime_ = static_cast<ServiceRuntime*>(&callbacks);
        const bool ran = host_.RunService(serviceName, callbacks, error);
        stopExitCode = runtime_->StopExitCode();
        return ran;
    }
    bool StartedByServiceManager() override { return host_.StartedByServiceManager(); }
    bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                         uint32_t* error) override {
        const bool written = log_.WriteErrorEvent(source, first, second, code, error);
        if (runtime_) stopExitCode = runtime_->StopExitCode();
        return written;
    }
    bool WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text, uint32_t* error) override {
        return log_.WriteEvent(source, id, level, text, error);
    }

    int32_t stopExitCode = 0;

private:
    ServiceHost& host_ = SystemPlatform().service;
    EventLog& log_ = SystemPlatform().events;
    ServiceRuntime* runtime_ = nullptr;
};

class SystemdTest : public ::testing::Test {
protected:
    SystemdTest() : files_(dir_.File("morvane")) { SetConsoleMode(false); }
    ~SystemdTest() override {
        unsetenv(kNotifySocket);
    }

    // The program started without a word, as systemd starts it.
    int RunProgram() { return RunProgram(platform_); }
    static int RunProgram(const Platform& platform) { return RunMain(platform, {"morvane"}); }

    TempDir dir_;
    HookedFileSystem files_;
    RuntimeWatch watch_;
    const Platform platform_ = Replaced(Replaced(Replaced(SystemPlatform(), files_), static_cast<ServiceHost&>(watch_)),
                                        static_cast<EventLog&>(watch_));
    ScopedLog log_;
    ConsoleCapture console_;
    ScopedUtf8Controls utf8Controls_;  // the program's entry says it
};

const std::string kStartPending1 = "STATUS=start-pending, checkpoint 1\nEXTEND_TIMEOUT_USEC=3000000";
const std::string kStartPending2 = "STATUS=start-pending, checkpoint 2\nEXTEND_TIMEOUT_USEC=3000000";
const std::string kRunning = "READY=1\nSTATUS=running, checkpoint 0";
const std::string kStopPending3 = "STOPPING=1\nSTATUS=stop-pending, checkpoint 3";
const std::string kStopped = "STATUS=stopped, checkpoint 0, exit code 0";
const std::string kStoppedFileNotFound = "STATUS=stopped, checkpoint 0, exit code 2\nERRNO=2";

enum class Stop { kNone, kWhenReady, kBeforeStart, kWhileStarting };

struct NotifyCase {
    const char* name;
    bool abstractSocket;
    bool withSchedule;
    Stop stop;
    std::vector<std::string> messages;
};

// A SIGTERM that comes before the service accepts the stop control is held until
// it does: systemd never sees STOPPING=1 before READY=1.
TEST_F(SystemdTest, NotifyMessagesFollowTheServiceFromStartToStop) {
    const std::vector<NotifyCase> cases = {
        {"SIGTERM once running", false, true, Stop::kWhenReady,
         {kStartPending1, kStartPending2, kRunning, kStopPending3, kStopped}},
        {"abstract socket", true, true, Stop::kWhenReady,
         {kStartPending1, kStartPending2, kRunning, kStopPending3, kStopped}},
        {"SIGTERM before the start", false, true, Stop::kBeforeStart,
         {kStartPending1, kStartPending2, kRunning, kStopPending3, kStopped}},
        {"SIGTERM while start-pending", false, true, Stop::kWhileStarting,
         {kStartPending1, kStartPending2, kRunning, kStopPending3, kStopped}},
        {"no schedule file", false, false, Stop::kNone, {kStartPending1, kStartPending2, kStoppedFileNotFound}},
    };
    ASSERT_TRUE(g_stopSignalBlocked);
    for (const NotifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ini = dir_.File("morvane.ini");
        if (c.withSchedule) {
            WriteFile(ini, "unit=1\n");
        } else {
            std::remove(ini.c_str());
        }
        std::string address = c.abstractSocket ? "@morvane-notify-" + std::to_string(getpid()) : dir_.File("notify");
        NotifyListener listener(address);
        ASSERT_TRUE(listener.Bound()) << std::strerror(errno);
        setenv(kNotifySocket, address.c_str(), 1);

        std::vector<std::string> received;
        std::atomic<bool> stopSentWhileStarting{false};
        std::thread systemd([&] {
            for (std::string message; (message = listener.Receive()) != "";) {
                received.push_back(message);
                if (c.stop == Stop::kWhenReady && message.rfind("READY=1", 0) == 0) SendStopSignal();
                if (c.stop == Stop::kWhileStarting && received.size() == 2) {
                    SendStopSignal();
                    stopSentWhileStarting = true;
                }
                if (message.rfind("STATUS=stopped", 0) == 0) break;
            }
        });
        if (c.stop == Stop::kBeforeStart) SendStopSignal();
        // After the second start-pending report the worker reads the schedule's stamps
        // before it reports running: it waits there until the SIGTERM sent on that
        // report's datagram has been taken by the service host, so that a stop taken
        // while the service does not accept it yet would show before READY=1.
        bool paused = false;
        files_.beforeFileTimes = [&] {
            if (c.stop != Stop::kWhileStarting || paused) return;
            paused = true;
            EXPECT_TRUE(WaitFor([&] { return stopSentWhileStarting.load(); })) << "no second start-pending datagram";
            EXPECT_TRUE(WaitFor([] { return !StopSignalPending(); })) << "the service host did not take the SIGTERM";
        };
        int status = RunProgram();
        files_.beforeFileTimes = nullptr;
        systemd.join();

        // The exit status carries the service's exit code, as systemd reads it.
        EXPECT_EQ(status, c.withSchedule ? 0 : ENOENT);
        EXPECT_EQ(received, c.messages);
        EXPECT_EQ(watch_.stopExitCode, 0);
        // Started by systemd: nobody reads the usage lines, and the journal stays free of them.
        EXPECT_EQ(console_.Take(), "");
        // Commands that the service starts do not inherit its address.
        EXPECT_EQ(std::getenv(kNotifySocket), nullptr);
        std::string log = log_.Text();
        if (c.withSchedule) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find("ini file load error : [" + ini + "]\n"), std::string::npos) << log;
        }
        std::remove(log_.Path().c_str());
    }
}

// What the service host did with the callbacks: the thread that ran the start, each
// stop request, and what the start's one report gave.
class RecordingCallbacks : public ServiceCallbacks {
public:
    void Start(ServiceStatusReporter& reporter) override {
        startThread = pthread_self();
        started = true;
        // One SIGTERM at a time, each taken before the next is sent, so that none merges with another.
        for (int sent = 1; sent <= 2; ++sent) {
            SendStopSignal();
            EXPECT_TRUE(WaitFor([this, sent] { return stops.load() == sent; })) << "SIGTERM " << sent;
        }
        const ServiceStatus running = {kServiceOwnProcess, kServiceRunning, kServiceAcceptStop, 0, 0, 0, 0};
        reported = reporter.SendStatus(running, &error);
    }
    void StopRequested() override { ++stops; }
    void StatusRequested() override { ++statusRequests; }

    pthread_t startThread{};
    bool started = false;
    std::atomic<int> stops{0};
    int statusRequests = 0;
    bool reported = false;
    uint32_t error = 0;
};

// The threads of this process, as the kernel counts them.
int ThreadCount() {
    std::string status = ReadFile("/proc/self/status");
    size_t at = status.find("\nThreads:");
    return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + std::strlen("\nThreads:"));
}

// The service runs on the calling thread; each SIGTERM while it runs becomes one stop
// request, and once it has returned no thread of the service host's is left to take one.
TEST_F(SystemdTest, ServiceRunsOnTheCallingThreadAndEachSigtermIsAStopRequest) {
    ASSERT_TRUE(g_stopSignalBlocked);
    NotifyListener listener(dir_.File("notify"));
    ASSERT_TRUE(listener.Bound()) << std::strerror(errno);
    setenv(kNotifySocket, dir_.File("notify").c_str(), 1);
    RecordingCallbacks callbacks;
    const int threadsBefore = ThreadCount();
    ASSERT_GT(threadsBefore, 0);

    EXPECT_TRUE(SystemPlatform().service.RunService("Morvane", callbacks, nullptr));

    ASSERT_TRUE(callbacks.started);
    EXPECT_TRUE(pthread_equal(callbacks.startThread, pthread_self()));
    EXPECT_EQ(callbacks.stops.load(), 2);
    EXPECT_EQ(callbacks.statusRequests, 0);
    EXPECT_TRUE(callbacks.reported);
    EXPECT_EQ(listener.Receive(), kRunning);
    EXPECT_EQ(std::getenv(kNotifySocket), nullptr);
    EXPECT_TRUE(WaitFor([threadsBefore] { return ThreadCount() == threadsBefore; })) << ThreadCount();
    SendStopSignal();
    EXPECT_TRUE(StopSignalPending());
    EXPECT_EQ(callbacks.stops.load(), 2);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    struct timespec now = {0, 0};
    while (sigtimedwait(&stop, nullptr, &now) > 0) {
    }
}

// The first report cannot be sent: the service stops at once and records the error.
TEST_F(SystemdTest, UnreachableNotifySocketStopsTheServiceWithItsError) {
    setenv(kNotifySocket, dir_.File("nobody-listens").c_str(), 1);
    EXPECT_EQ(RunProgram(), ENOENT);
    EXPECT_EQ(watch_.stopExitCode, ENOENT);
    EXPECT_EQ(log_.Text(), "");
}

bool g_serviceStarted = false;

// Callbacks that only note that the service was started.
class NotingCallbacks : public ServiceCallbacks {
public:
    void Start(ServiceStatusReporter&) override { g_serviceStarted = true; }
    void StopRequested() override {}
    void StatusRequested() override {}
};

struct ServiceHostFailure {
    const char* name;
    const char* notifySocket;  // null: not set
    uint32_t error;
};

std::vector<std::string> g_syslogLines;

void RecordSyslogLine(const SystemLogEntry& entry) {
    g_syslogLines.push_back(entry.text);
}

TEST_F(SystemdTest, ServiceHostFailsCleanlyWithoutAUsableNotifySocket) {
    const std::string tooLong = "/" + std::string(sizeof(sockaddr_un::sun_path), 'x');
    const std::vector<ServiceHostFailure> cases = {
        {"not set", nullptr, kNotStartedBySystemdError},
        {"empty", "", kNotStartedBySystemdError},
        {"relative path", "notify", EAFNOSUPPORT},
        {"abstract without a name", "@", EINVAL},
        {"too long", tooLong.c_str(), ENAMETOOLONG},
    };
    for (const ServiceHostFailure& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.notifySocket) {
            setenv(kNotifySocket, c.notifySocket, 1);
        } else {
            unsetenv(kNotifySocket);
        }
        uint32_t error = 0;
        NotingCallbacks callbacks;
        EXPECT_FALSE(SystemPlatform().service.RunService("Morvane", callbacks, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(g_serviceStarted);
    }
    char text[256];
    ASSERT_TRUE(SystemPlatform().errors.ErrorText(kNotStartedBySystemdError, text, sizeof text));
    EXPECT_STREQ(text, "The program was not started by systemd (NOTIFY_SOCKET is not set)");

    // The program itself, started by hand: usage lines, exit status 1, and nothing in
    // syslog. With an address that does not work (started as by systemd, so without
    // usage lines), the machinery's error entry, its code explained in words.
    unsetenv(kNotifySocket);
    g_syslogLines.clear();
    SetSystemLogWriter(RecordSyslogLine);
    EXPECT_EQ(RunProgram(), 1);
    EXPECT_EQ(console_.Take(), kUsage);
    EXPECT_TRUE(g_syslogLines.empty());
    EXPECT_EQ(watch_.stopExitCode, 0);

    setenv(kNotifySocket, "notify", 1);
    EXPECT_EQ(RunProgram(), 1);
    SetSystemLogWriter(nullptr);
    unsetenv(kNotifySocket);
    EXPECT_EQ(console_.Take(), "");
    ASSERT_EQ(g_syslogLines.size(), 1u);
    EXPECT_EQ(g_syslogLines[0], "[0] Morvane error: " + std::to_string(EAFNOSUPPORT) +
                                    " StartServiceCtrlDispatcher failed. (" + std::strerror(EAFNOSUPPORT) + ")");
    EXPECT_EQ(watch_.stopExitCode, EAFNOSUPPORT);
}

// Runs program (searched on PATH) with args; its exit status, with standard output and error in *output.
int RunTool(const std::vector<std::string>& args, std::string* output) {
    TempDir dir;
    std::string outputPath = dir.File("output.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child;
    int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    *output = ReadFile(outputPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ToolExists(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void WriteProgram(const std::string& path) {
    WriteFile(path, "#!/bin/sh\nexit 0\n");
    chmod(path.c_str(), 0755);
}

// install and remove against a unit directory of the test's, where no systemd
// is told anything: the unit is the registration.
class UnitFileTest : public ::testing::Test {
protected:
    UnitFileTest()
        : programDir_(dir_.File("my dir %d $HOME")),
          program_(programDir_ + "/morvane"),
          files_(program_),
          unit_(units_.File("Morvane.service")) {
        mkdir(programDir_.c_str(), 0755);
        WriteProgram(program_);
        SetServiceUnitDirectory(units_.Path().c_str());
    }
    ~UnitFileTest() override {
        SetServiceUnitDirectory(nullptr);
    }

    std::string Install() { return Install(platform_); }
    std::string Remove() { return Remove(platform_); }
    std::string Install(const Platform& platform) {
        InstallService(platform);
        return console_.Take();
    }
    std::string Remove(const Platform& platform) {
        RemoveService(platform);
        return console_.Take();
    }

    TempDir dir_;
    TempDir units_;
    std::string programDir_;
    std::string program_;
    HookedFileSystem files_;
    const Platform platform_ = Replaced(SystemPlatform(), files_);
    ConsoleCapture console_;
    ScopedUtf8Controls utf8Controls_;  // the program's entry says it
    std::string unit_;
};

std::string ExpectedUnit(const std::string& execStart, const std::string& ordering = "") {
    return "[Unit]\n"
           "Description=Morvane Execute\n" +
           ordering +
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           execStart +
           "\n"
           "User=root\n"
           "KillMode=process\n"
           "Restart=on-abnormal\n"
           "RestartSec=60\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

// '%' is doubled against specifier expansion; '$' stays, as systemd substitutes no variable in the program's path.
TEST_F(UnitFileTest, InstallWritesTheUnitRemoveDeletesIt) {
    const std::string expected = ExpectedUnit("\"" + dir_.Path() + "/my dir %%d $HOME/morvane\"");

    EXPECT_EQ(Install(), "Morvane Execute installed.\n");
    EXPECT_EQ(ReadFile(unit_), expected);
    struct stat status;
    ASSERT_EQ(stat(unit_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0022, 0u);

    if (ToolExists("systemd-analyze")) {
        std::string output;
        EXPECT_EQ(RunTool({"systemd-analyze", "verify", unit_}, &output), 0) << output;
    }

    EXPECT_EQ(Remove(), "Morvane Execute removed.\n");
    EXPECT_FALSE(FileExists(unit_));
    EXPECT_EQ(Remove(), "OpenService failed - No such file or directory (0x2)\n");
}

struct ExistingUnitCase {
    const char* name;
    std::function<void()> putInPlace;
    std::string content;  // what the unit's name reads afterwards ("" through a link to nothing)
    bool link;
};

// Whatever holds the unit's name already stays as it is: a unit of an earlier
// install, someone else's file, a symbolic link (which is not followed).
TEST_F(UnitFileTest, InstallNeverReplacesWhatIsThere) {
    const std::string ours = ExpectedUnit("\"" + dir_.Path() + "/my dir %%d $HOME/morvane\"");
    const std::string theirs = "[Unit]\nDescription=someone else's\n";
    const std::string target = dir_.File("target.service");
    const std::vector<ExistingUnitCase> cases = {
        {"an earlier install", [&] { ASSERT_EQ(Install(), "Morvane Execute installed.\n"); }, ours, false},
        {"someone else's file", [&] { WriteFile(unit_, theirs); }, theirs, false},
        {"a symbolic link", [&] { ASSERT_EQ(symlink(target.c_str(), unit_.c_str()), 0); }, "", true},
    };
    for (const ExistingUnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(unit_.c_str());
        c.putInPlace();
        EXPECT_EQ(Install(), "CreateService failed - File exists (0x11)\n");
        EXPECT_EQ(ReadFile(unit_), c.content);
        struct stat status;
        ASSERT_EQ(lstat(unit_.c_str(), &status), 0);
        EXPECT_EQ(S_ISLNK(status.st_mode), c.link);
        EXPECT_FALSE(FileExists(target));
    }
}

// Where the link that enables a unit points; "" when there is none.
std::string LinkTarget(const std::string& link) {
    char target[4096];
    ssize_t length = readlink(link.c_str(), target, sizeof target);
    return length < 0 ? "" : std::string(target, static_cast<size_t>(length));
}

struct StartTypeCase {
    const char* start;
    std::string ordering;
    bool enabled;
};

// Every unit can be enabled; automatic and delayed starts are enabled at install,
// as systemctl enable does it, and a delayed one waits for the network.
TEST_F(UnitFileTest, StartTypesWriteTheUnitAndTheEnableLink) {
    const std::string execStart = "\"" + dir_.Path() + "/my dir %%d $HOME/morvane\"";
    const std::string link = units_.File("multi-user.target.wants/Morvane.service");
    const std::vector<StartTypeCase> cases = {
        {"demand", "", false},
        {"auto", "", true},
        {"delayed", "After=network-online.target\nWants=network-online.target\n", true},
    };
    for (const StartTypeCase& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(RunMain(platform_, {"morvane", "install", "--start", c.start}), 0);

        EXPECT_EQ(console_.Take(), "Morvane Execute installed.\n");
        EXPECT_EQ(ReadFile(unit_), ExpectedUnit(execStart, c.ordering));
        EXPECT_EQ(LinkTarget(link), c.enabled ? unit_ : "");
        if (ToolExists("systemd-analyze")) {
            std::string output;
            EXPECT_EQ(RunTool({"systemd-analyze", "verify", unit_}, &output), 0) << output;
        }
        EXPECT_EQ(Remove(), "Morvane Execute removed.\n");
        EXPECT_FALSE(FileExists(unit_));
        struct stat status;
        EXPECT_NE(lstat(link.c_str(), &status), 0);
    }
}

// A registration that is there, someone else's unit and an enable link included,
// becomes this program's with the start type asked for.
TEST_F(UnitFileTest, TakeOverReplacesTheUnitThatIsThere) {
    const std::string link = units_.File("multi-user.target.wants/Morvane.service");
    WriteFile(unit_, "[Unit]\nDescription=someone else's\n");
    mkdir(units_.File("multi-user.target.wants").c_str(), 0755);
    ASSERT_EQ(symlink(unit_.c_str(), link.c_str()), 0);
    InstallRequest request;
    request.takeOver = true;

    EXPECT_TRUE(InstallService(platform_, request));

    EXPECT_EQ(console_.Take(), "Morvane Execute installed.\n");
    EXPECT_EQ(ReadFile(unit_), ExpectedUnit("\"" + dir_.Path() + "/my dir %%d $HOME/morvane\""));
    EXPECT_EQ(LinkTarget(link), "");
    EXPECT_FALSE(FileExists(unit_ + ".new"));
}

// A package's unit: install writes no unit that would hide it, and remove leaves it to the package.
TEST_F(UnitFileTest, AUnitOfAPackageIsLeftToThePackage) {
    TempDir packageUnits;
    const std::string packageUnit = packageUnits.File("Morvane.service");
    WriteFile(packageUnit, "[Unit]\nDescription=the package's\n");
    ASSERT_TRUE(SetPackageUnitDirectory(packageUnits.Path().c_str()));

    EXPECT_EQ(Install(),
              "CreateService failed - A package installed the service's unit in /lib/systemd/system; a unit in "
              "/etc/systemd/system would hide it. Change the package's settings instead (systemctl enable, disable "
              "or edit) (0x20000006)\n");
    EXPECT_FALSE(FileExists(unit_));
    EXPECT_EQ(Remove(),
              "OpenService failed - The service's unit belongs to a package (in /lib/systemd/system): remove the "
              "package instead (apt remove morvane) (0x20000007)\n");
    EXPECT_EQ(ReadFile(packageUnit), "[Unit]\nDescription=the package's\n");

    // A unit of an earlier install beside the package's is ours to remove.
    WriteFile(unit_, "[Unit]\nDescription=an earlier install\n");
    EXPECT_EQ(Remove(), "Morvane Execute removed.\n");
    EXPECT_TRUE(FileExists(packageUnit));
    SetPackageUnitDirectory(nullptr);
}

struct InstallFailure {
    const char* name;
    std::string program;      // "" keeps the test's program
    std::string unitDirectory;  // "" keeps the test's directory
    std::string install;
    std::string remove;
};

TEST_F(UnitFileTest, FailuresPrintTheMessageWithTheSystemText) {
    const std::string pathError =
        "CreateService failed - The program's path cannot stand in a systemd unit (it must be absolute, "
        "without quotes, backslashes or control characters) (0x20000005)\n";
    const std::string quoteDir = dir_.File("it's");
    mkdir(quoteDir.c_str(), 0755);
    WriteProgram(quoteDir + "/morvane");
    const std::vector<InstallFailure> cases = {
        {"no unit directory", "", dir_.File("no-such-directory"),
         "OpenSCManager failed - No such file or directory (0x2)\n",
         "OpenSCManager failed - No such file or directory (0x2)\n"},
        {"program that is not there", dir_.File("gone/morvane"), "",
         "CreateService failed - No such file or directory (0x2)\n",
         "OpenService failed - No such file or directory (0x2)\n"},
        {"quote in the program's path", quoteDir + "/morvane", "", pathError,
         "OpenService failed - No such file or directory (0x2)\n"},
    };
    for (const InstallFailure& c : cases) {
        SCOPED_TRACE(c.name);
        HookedFileSystem files(c.program.empty() ? program_ : c.program);
        const Platform platform = Replaced(platform_, files);
        SetServiceUnitDirectory(c.unitDirectory.empty() ? units_.Path().c_str() : c.unitDirectory.c_str());
        EXPECT_EQ(Install(platform), c.install);
        EXPECT_FALSE(FileExists(unit_));
        EXPECT_EQ(Remove(platform), c.remove);
    }
}

struct ExecStartCase {
    const char* commandLine;
    std::string execStart;  // "" when the unit cannot hold it
    int error;
};

// Arguments are quoted and escaped so that systemd hands the program exactly the words the command line has.
TEST(UnitText, ExecStartKeepsEveryWordAsTheCommandLineHasIt) {
    const std::vector<ExecStartCase> cases = {
        {"\"/opt/morvane/morvane\"", "\"/opt/morvane/morvane\"", 0},
        {"/opt/m%n/morvane", "\"/opt/m%%n/morvane\"", 0},
        {"/opt/morvane -run \"a b\" $HOME 50% ; x\\\"y\\z",
         "\"/opt/morvane\" \"-run\" \"a b\" \"$$HOME\" \"50%%\" \\; \"x\\\"y\\\\z\"", 0},
        {"/opt/morvane \"tab\there\"", "\"/opt/morvane\" \"tab\\x09here\"", 0},
        {"morvane", "", static_cast<int>(kUnitProgramPathError)},
        {"\"/opt/back\\slash/morvane\"", "", static_cast<int>(kUnitProgramPathError)},
        {"   ", "", EINVAL},
    };
    for (const ExecStartCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        CommandWords words;
        int error = words.Read(c.commandLine);
        char text[kUnitTextSize];
        if (error == 0) error = FormatUnitText("Morvane Execute", words, StartType::kDemand, text, sizeof text);
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(text, ExpectedUnit(c.execStart));
        }
    }
}

struct NotifyMessageCase {
    ServiceStatus status;
    const char* message;  // null: does not fit
    int size;
};

// The records that a normal run never sends: a stop with an error, a stop-pending wait hint, a state of no name.
TEST(NotifyMessage, EveryRecordBecomesOneMessage) {
    const std::vector<NotifyMessageCase> cases = {
        {{kServiceOwnProcess, kServiceStopped, kServiceAcceptStop, 2, 0, 0, 0},
         "STATUS=stopped, checkpoint 0, exit code 2\nERRNO=2", kNotifyMessageSize},
        {{kServiceOwnProcess, kServiceStopPending, kServiceAcceptStop, 0, 0, 7, 1500},
         "STOPPING=1\nSTATUS=stop-pending, checkpoint 7\nEXTEND_TIMEOUT_USEC=1500000", kNotifyMessageSize},
        {{kServiceOwnProcess, 7, 0, 0, 0, 0, 0}, "STATUS=state 7, checkpoint 0", kNotifyMessageSize},
        {{kServiceOwnProcess, kServiceRunning, kServiceAcceptStop, 0, 0, 0, 0}, nullptr, 20},
    };
    for (const NotifyMessageCase& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "too small");
        char buffer[kNotifyMessageSize];
        bool fits = FormatNotifyMessage(c.status, buffer, c.size);
        EXPECT_EQ(fits, c.message != nullptr);
        if (c.message) {
            EXPECT_STREQ(buffer, c.message);
        }
    }
}

// systemctl runs by its absolute path; its output is read and its exit status tells success.
TEST(Systemctl, RunsAndReportsItsOutputAndFailure) {
    if (access("/bin/systemctl", X_OK) != 0) GTEST_SKIP() << "no /bin/systemctl";
    const char* const version[] = {"--version", nullptr};
    char output[64];
    ASSERT_EQ(RunSystemctl(version, output, sizeof output), 0);
    EXPECT_EQ(std::string(output).rfind("systemd ", 0), 0u) << output;
    // What it prints is longer than the buffer: exactly the first 63 bytes are kept.
    std::string printed;
    ASSERT_EQ(RunTool({"/bin/systemctl", "--version"}, &printed), 0);
    ASSERT_GE(printed.size(), sizeof output);
    EXPECT_EQ(std::string(output), printed.substr(0, sizeof output - 1));

    const char* const unknown[] = {"--no-such-option", nullptr};
    EXPECT_EQ(RunSystemctl(unknown, nullptr, 0), static_cast<int>(kSystemctlFailedError));
}

// The schedule's stamps cannot be read, with a code of the build's own.
class UnreadableStampsFileSystem : public RelocatedFileSystem {
public:
    using RelocatedFileSystem::RelocatedFileSystem;
    bool ReadFileTimes(const char*, FileTimes*, uint32_t* error) override {
        SetError(error, kServiceNotActiveError);
        return false;
    }
};

// The stopped status names the start-up failure's code; the exit status carries it
// where it fits 1..255, and is 1 where it does not.
TEST_F(SystemdTest, StartUpFailureCodeThatNoExitStatusCanCarryEndsTheProcessWithOne) {
    UnreadableStampsFileSystem files(dir_.File("morvane"));
    const Platform platform = Replaced(platform_, files);
    WriteFile(dir_.File("morvane.ini"), "unit=1\n");
    NotifyListener listener(dir_.File("notify"));
    ASSERT_TRUE(listener.Bound()) << std::strerror(errno);
    setenv(kNotifySocket, dir_.File("notify").c_str(), 1);
    std::vector<std::string> received;
    std::thread systemd([&] {
        for (std::string message; (message = listener.Receive()) != "";) {
            received.push_back(message);
            if (message.rfind("STATUS=stopped", 0) == 0) break;
        }
    });

    EXPECT_EQ(RunProgram(platform), 1);

    systemd.join();
    const std::string code = std::to_string(kServiceNotActiveError);
    EXPECT_EQ(received, (std::vector<std::string>{kStartPending1, kStartPending2,
                                                  "STATUS=stopped, checkpoint 0, exit code " + code + "\nERRNO=" + code}));
    EXPECT_NE(log_.Text().find("ini file check error : ["), std::string::npos) << log_.Text();
}

}  // namespace

// The command line, console mode and the installer, driven through the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/console.h"
#include "host/command_line.h"
#include "host/service_runtime.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/test_files.h"

namespace {

const char kUsage[] =
    "morvane -install      to install the service\n"
    "morvane -remove       to remove the service\n"
    "morvane -run <params> to run as a console app, not service\n"
    "\nStartServiceCtrlDispatcher being called.\n"
    "This may take several seconds.  Please wait.\n";

constexpr uint32_t kServiceExistsCode = 1073;
constexpr uint32_t kNoSuchServiceCode = 1060;
constexpr uint32_t kMarkedForDeleteCode = 1072;
constexpr uint32_t kAccessDeniedCode = 5;
constexpr uint32_t kNotConnectedCode = 1063;
constexpr uint32_t kConsoleClose = 2;
constexpr uint32_t kConsoleLogoff = 5;
constexpr uint32_t kConsoleShutdown = 6;

// The platform as a new process of the program finds it: the executable lives in a
// directory of its own, beside an empty schedule, so that a foreground run loads,
// passes once and is stopped by a simulated Ctrl+C; the service manager's errors have their texts.
class HostPlatform : public FakePlatform {
public:
    explicit HostPlatform(const TempDir& dir) {
        executablePath = dir.File("morvane.exe");
        errorTexts[kServiceExistsCode] = "The specified service already exists.\r\n";
        errorTexts[kNoSuchServiceCode] = "The specified service does not exist as an installed service.\r\n";
        errorTexts[kMarkedForDeleteCode] = "The specified service has been marked for deletion.\r\n";
        WriteFile(dir.File("morvane.ini"), "");
        fileTimes[dir.File("morvane.ini")] = FileTimes{1, 1, 1};
        onSleep = [this](uint32_t) {
            if (consoleHandler && !StopRequested()) consoleHandler(kConsoleCtrlC);
        };
    }
};

class HostTest : public ::testing::Test {
protected:
    HostTest() {
        ClearStop();
        ResetServiceRuntime();
    }
    ~HostTest() override {
        ClearStop();
        ResetServiceRuntime();
    }

    // Runs the program with args after its own name; console mode is off at the start,
    // as it is in a new process.
    int Run(std::vector<std::string> args) {
        SetConsoleMode(false);
        std::vector<char*> argv;
        std::string program = fake_.executablePath;
        argv.push_back(&program[0]);
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        return MorvaneMain(static_cast<int>(argv.size()) - 1, argv.data());
    }

    TempDir dir_;
    HostPlatform fake_{dir_};
    ScopedPlatform platform_{fake_};
    ScopedLog log_;
    ScopedConsole console_;
};

enum class Ran { kInstall, kRemove, kConsole, kDispatcher };

struct CommandCase {
    std::vector<std::string> args;
    Ran ran;
};

TEST_F(HostTest, FirstWordChoosesTheAction) {
    const std::string running = "Running Morvane Execute.\nUnit is [60sec.]\nTask list\n\nStopping Morvane Execute.\n";
    const std::string noService =
        "OpenService failed - The specified service does not exist as an installed service. (0x424)\n";
    const std::vector<CommandCase> cases = {
        {{"install"}, Ran::kInstall},
        {{"-install"}, Ran::kInstall},
        {{"/INSTALL"}, Ran::kInstall},
        {{"Install", "extra"}, Ran::kInstall},
        {{"remove"}, Ran::kRemove},
        {{"-REMOVE"}, Ran::kRemove},
        {{"run"}, Ran::kConsole},
        {{"/Run"}, Ran::kConsole},
        {{"debug"}, Ran::kConsole},
        {{"-debug", "x", "y"}, Ran::kConsole},
        {{}, Ran::kDispatcher},
        {{"-help"}, Ran::kDispatcher},
        {{"--install"}, Ran::kDispatcher},
        {{"installer"}, Ran::kDispatcher},
        {{""}, Ran::kDispatcher},
        {{"x", "install"}, Ran::kDispatcher},
    };
    for (const CommandCase& c : cases) {
        std::string label = c.args.empty() ? "(no word)" : c.args[0];
        SCOPED_TRACE(label);
        HostPlatform fresh(dir_);
        ScopedPlatform scoped(fresh);
        ClearStop();
        std::string before = console_.Text();

        EXPECT_EQ(Run(c.args), 0);

        std::string output = console_.Text().substr(before.size());
        EXPECT_EQ(fresh.Calls(FakeCall::CreateManagedService), c.ran == Ran::kInstall ? 1 : 0);
        EXPECT_EQ(fresh.Calls(FakeCall::OpenManagedService), c.ran == Ran::kRemove ? 1 : 0);
        EXPECT_EQ(fresh.Calls(FakeCall::InstallConsoleHandler), c.ran == Ran::kConsole ? 1 : 0);
        EXPECT_EQ(fresh.Calls(FakeCall::StartDispatcher), c.ran == Ran::kDispatcher ? 1 : 0);
        EXPECT_EQ(ConsoleMode(), c.ran == Ran::kConsole);
        EXPECT_TRUE(fresh.openHandles.empty());
        switch (c.ran) {
            case Ran::kInstall:
                EXPECT_EQ(output, "Morvane Execute installed.\n");
                break;
            case Ran::kRemove:
                EXPECT_EQ(output, noService);
                break;
            case Ran::kConsole:
                EXPECT_EQ(output, running);
                EXPECT_EQ(fresh.consoleHandler, &ConsoleCtrlHandler);
                break;
            case Ran::kDispatcher:
                EXPECT_EQ(output, kUsage);
                EXPECT_EQ(fresh.serviceMain, &ServiceMain);
                EXPECT_TRUE(fresh.events.empty());
                break;
        }
    }
}

TEST_F(HostTest, DispatcherThatCannotStartWritesAnErrorEventAndFails) {
    fake_.Fail(FakeCall::StartDispatcher, kNotConnectedCode);

    EXPECT_EQ(Run({"-help"}), 1);

    EXPECT_EQ(console_.Text(), kUsage);
    ASSERT_EQ(fake_.events.size(), 1u);
    EXPECT_EQ(fake_.events[0].source, "Morvane");
    EXPECT_EQ(fake_.events[0].first, "Morvane error: 1063");
    EXPECT_EQ(fake_.events[0].second, "StartServiceCtrlDispatcher failed.");
    EXPECT_EQ(StopExitCode(), 1063);
}

TEST_F(HostTest, InstallRegistersTheQuotedExecutable) {
    InstallService();

    EXPECT_EQ(console_.Text(), "Morvane Execute installed.\n");
    ASSERT_EQ(fake_.services.count("Morvane"), 1u);
    EXPECT_EQ(fake_.services["Morvane"].displayName, "Morvane Execute");
    EXPECT_EQ(fake_.services["Morvane"].commandLine, "\"" + fake_.executablePath + "\"");
    EXPECT_TRUE(fake_.openHandles.empty());
}

// code 0: no call is made to fail.
struct InstallFailureCase {
    const char* name;
    FakeCall failing;
    uint32_t code;
    bool installedBefore;
    std::string output;
};

TEST_F(HostTest, InstallReportsEachFailureAndClosesItsHandles) {
    const std::vector<InstallFailureCase> cases = {
        {"no executable name", FakeCall::ExecutablePath, kAccessDeniedCode, false,
         "Unable to install Morvane Execute - Access is denied. (0x5)\n"},
        {"no manager", FakeCall::OpenManager, kAccessDeniedCode, false, "OpenSCManager failed - Access is denied. (0x5)\n"},
        {"refused", FakeCall::CreateManagedService, kAccessDeniedCode, false,
         "CreateService failed - Access is denied. (0x5)\n"},
        {"installed twice", FakeCall::OpenManager, 0, true,
         "CreateService failed - The specified service already exists. (0x431)\n"},
    };
    for (const InstallFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostPlatform fresh(dir_);
        ScopedPlatform scoped(fresh);
        if (c.installedBefore) fresh.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"old\"", kServiceStopped, {}};
        if (c.code) fresh.Fail(c.failing, c.code);
        std::string before = console_.Text();

        InstallService();

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        EXPECT_EQ(fresh.services.size(), c.installedBefore ? 1u : 0u);
        if (c.installedBefore) {
            EXPECT_EQ(fresh.services["Morvane"].commandLine, "\"old\"");
        }
        EXPECT_TRUE(fresh.openHandles.empty());
    }
}

// code 0: no call is made to fail.
struct RemoveCase {
    const char* name;
    bool installed;
    uint32_t state;
    std::vector<uint32_t> stopSequence;
    FakeCall failing;
    uint32_t code;
    std::string output;
    size_t sleeps;
    bool removed;
};

TEST_F(HostTest, RemoveStopsWhatRunsThenDeletes) {
    const uint32_t pending = kServiceStopPending;
    const std::vector<RemoveCase> cases = {
        {"running, stops after two pending replies", true, kServiceRunning, {pending, pending, kServiceStopped},
         FakeCall::OpenManager, 0,
         "Stopping Morvane Execute...\nMorvane Execute stopped.\nMorvane Execute removed.\n", 3, true},
        {"running, stopped at the first query", true, kServiceRunning, {kServiceStopped}, FakeCall::OpenManager, 0,
         "Stopping Morvane Execute.\nMorvane Execute stopped.\nMorvane Execute removed.\n", 1, true},
        {"running, back to running", true, kServiceRunning, {pending, kServiceRunning}, FakeCall::OpenManager, 0,
         "Stopping Morvane Execute..\nMorvane Execute failed to stop.\nMorvane Execute removed.\n", 2, true},
        {"running, status unreadable", true, kServiceRunning, {}, FakeCall::QueryManagedService, 6,
         "Stopping Morvane Execute.\nMorvane Execute failed to stop.\nMorvane Execute removed.\n", 1, true},
        {"stopped", true, kServiceStopped, {}, FakeCall::OpenManager, 0, "Morvane Execute removed.\n", 0, true},
        {"not installed", false, kServiceStopped, {}, FakeCall::OpenManager, 0,
         "OpenService failed - The specified service does not exist as an installed service. (0x424)\n", 0, false},
        {"no manager", true, kServiceStopped, {}, FakeCall::OpenManager, kAccessDeniedCode,
         "OpenSCManager failed - Access is denied. (0x5)\n", 0, false},
        {"delete refused", true, kServiceStopped, {}, FakeCall::DeleteManagedService, kMarkedForDeleteCode,
         "DeleteService failed - The specified service has been marked for deletion. (0x430)\n", 0, false},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostPlatform fresh(dir_);
        ScopedPlatform scoped(fresh);
        if (c.installed) fresh.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"x\"", c.state, c.stopSequence};
        if (c.code) fresh.Fail(c.failing, c.code);
        std::string before = console_.Text();

        RemoveService();

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        EXPECT_EQ(fresh.sleeps, std::vector<uint32_t>(c.sleeps, 1));
        EXPECT_EQ(fresh.services.count("Morvane") == 0, c.removed || !c.installed);
        EXPECT_TRUE(fresh.openHandles.empty());
    }
}

struct ConsoleEventCase {
    uint32_t event;
    bool handled;
};

TEST_F(HostTest, ConsoleHandlerStopsOnCtrlCAndCtrlBreakOnly) {
    const std::vector<ConsoleEventCase> cases = {
        {kConsoleCtrlC, true},   {kConsoleCtrlBreak, true}, {kConsoleClose, false},
        {kConsoleLogoff, false}, {kConsoleShutdown, false},
    };
    for (const ConsoleEventCase& c : cases) {
        SCOPED_TRACE(c.event);
        ClearStop();
        std::string before = console_.Text();

        EXPECT_EQ(ConsoleCtrlHandler(c.event), c.handled);

        EXPECT_EQ(console_.Text().substr(before.size()), c.handled ? "Stopping Morvane Execute.\n" : "");
        EXPECT_EQ(StopRequested(), c.handled);
    }
}

// A foreground run starts the schedule's tasks and keeps its listing and starts on the console.
TEST_F(HostTest, ConsoleRunShowsStartsUntilCtrlC) {
    WriteFile(dir_.File("morvane.ini"), "unit=1\n+task=1,0,job.cmd\n");
    int passes = 0;
    fake_.onSleep = [this, &passes](uint32_t) {
        if (++passes == 2) fake_.consoleHandler(kConsoleCtrlBreak);
    };

    EXPECT_EQ(Run({"-run"}), 0);

    std::string job = fake_.executablePath.substr(0, fake_.executablePath.size() - 11) + "job.cmd";
    EXPECT_EQ(fake_.started, std::vector<std::string>(2, job));
    std::string output = console_.Text();
    EXPECT_EQ(output.rfind("Running Morvane Execute.\nUnit is [1sec.]\n", 0), 0u) << output;
    EXPECT_NE(output.find("Exec [" + job + "]\n"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 26), "Stopping Morvane Execute.\n") << output;
    EXPECT_TRUE(fake_.statusReports.empty());
}

}  // namespace

// The command line, console mode and the installer, driven through the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/control_mask.h"
#include "foundation/sha256.h"
#include "host/console_mode.h"
#include "host/host_messages.h"
#include "host/installer.h"
#include "host/service_runtime.h"
#include "platform/platform.h"
#include "scheduler/worker.h"
#include "support/fake_platform.h"
#include "support/run_main.h"
#include "support/test_files.h"

namespace {

// The console messages print these codes in hexadecimal, so a number here has to match the text
// expected below: 1073 shows as 0x431, 1060 as 0x424, 1072 as 0x430 and 5 as 0x5.
constexpr uint32_t kServiceExistsCode = 1073;
constexpr uint32_t kNoSuchServiceCode = 1060;
constexpr uint32_t kMarkedForDeleteCode = 1072;
constexpr uint32_t kAccessDeniedCode = 5;
constexpr uint32_t kNotConnectedCode = 1063;
// Console events that ConsoleCtrlHandler must leave alone; they are handed to it directly, as the
// platform would.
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
            if (consoleHandler && !RunStopRequested()) consoleHandler(kConsoleCtrlC);
        };
    }

    // Whether the stop of the run under way was requested: each run's stop resumes the
    // clock's sleeps when it is made, and interrupts them when it is requested.
    bool RunStopRequested() const { return runStopRequested_; }
    void InterruptSleeps() override {
        FakePlatform::InterruptSleeps();
        runStopRequested_ = true;
    }
    void ResumeSleeps() override {
        FakePlatform::ResumeSleeps();
        runStopRequested_ = false;
    }

    // The program hands the service host its service runtime, which lives until the
    // program's run returns, and only that runtime writes machinery error events: it is
    // kept here (also when the host refuses to run it) so that each such event notes
    // the runtime's stop exit code as the event is written.
    bool RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) override {
        runtime_ = static_cast<ServiceRuntime*>(&callbacks);
        return FakePlatform::RunService(serviceName, callbacks, error);
    }
    bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                         uint32_t* error) override {
        if (runtime_) stopExitCodesAtEvents.push_back(runtime_->StopExitCode());
        return FakePlatform::WriteErrorEvent(source, first, second, code, error);
    }
    std::vector<int32_t> stopExitCodesAtEvents;

private:
    bool runStopRequested_ = false;
    ServiceRuntime* runtime_ = nullptr;
};

class HostTest : public ::testing::Test {
protected:
    // Runs the program on platform with args after its own name; console mode is off
    // at the start, as it is in a new process.
    int Run(const Platform& platform, std::vector<std::string> args) {
        args.insert(args.begin(), fake_.executablePath);
        return RunMain(platform, args);
    }

    TempDir dir_;
    HostPlatform fake_{dir_};
    const Platform platform_ = fake_.Interfaces();
    ScopedLog log_;
    ScopedConsole console_;
    ScopedUtf8Controls utf8Controls_;  // the program's entry says it
};

// The four ways a command line can go. Each is recognised by one platform call that the other
// three do not make.
enum class Ran { kInstall, kRemove, kConsole, kDispatcher };

// The words leave out the program's own name, which Run puts in front.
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
        std::string before = console_.Text();

        // remove fails here: nothing is installed.
        EXPECT_EQ(Run(fresh.Interfaces(), c.args), c.ran == Ran::kRemove ? 1 : 0);

        std::string output = console_.Text().substr(before.size());
        EXPECT_EQ(fresh.Calls(FakeCall::CreateManagedService), c.ran == Ran::kInstall ? 1 : 0);
        EXPECT_EQ(fresh.Calls(FakeCall::OpenManagedService), c.ran == Ran::kRemove ? 1 : 0);
        EXPECT_EQ(fresh.Calls(FakeCall::InstallConsoleHandler), c.ran == Ran::kConsole ? 1 : 0);
        EXPECT_EQ(fresh.Calls(FakeCall::RunService), c.ran == Ran::kDispatcher ? 1 : 0);
        EXPECT_EQ(ConsoleMode(), c.ran == Ran::kConsole);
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
                // The service's callbacks were handed over (a start by the service manager runs them below).
                EXPECT_NE(fresh.serviceCallbacks, nullptr);
                EXPECT_TRUE(fresh.events.empty());
                break;
        }
    }
}

// A process that the service manager did not start (someone asked for the usage)
// prints the usage and fails without an event; any other failure of the dispatcher
// writes the machinery's error event with its code.
TEST_F(HostTest, DispatcherThatCannotStartFailsWithAnErrorEventUnlessNoServiceManagerStartedIt) {
    struct Case {
        const char* name;
        uint32_t code;
        bool event;
    };
    const Case cases[] = {
        {"not started by the service manager", NotStartedByServiceManagerErrorCode(), false},
        {"another failure", OutOfMemoryErrorCode(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.events.clear();
        fake_.stopExitCodesAtEvents.clear();
        fake_.Fail(FakeCall::RunService, c.code);
        size_t shown = console_.Text().size();

        EXPECT_EQ(Run(platform_, {"-help"}), 1);

        EXPECT_EQ(console_.Text().substr(shown), kUsage);
        if (!c.event) {
            EXPECT_TRUE(fake_.events.empty());
            continue;
        }
        ASSERT_EQ(fake_.events.size(), 1u);
        EXPECT_EQ(fake_.events[0].source, "Morvane");
        EXPECT_EQ(fake_.events[0].id, 0u);
        EXPECT_EQ(fake_.events[0].level, EventLevel::kError);
        EXPECT_EQ(fake_.events[0].first, "Morvane error: " + std::to_string(c.code));
        EXPECT_EQ(fake_.events[0].second, "StartServiceCtrlDispatcher failed.");
        EXPECT_EQ(fake_.events[0].code, c.code);
        // The runtime recorded the code as its stop exit code before it wrote the event.
        ASSERT_EQ(fake_.stopExitCodesAtEvents.size(), 1u);
        EXPECT_EQ(fake_.stopExitCodesAtEvents[0], static_cast<int32_t>(c.code));
    }
}

// Shared by the plain install and the take-over tests, which both expect this exact text in the
// registration.
const char kDescription[] =
    "Starts the command lines scheduled in morvane.ini beside the program; errors go to morvane.log.";

// A process that the service manager started prints no usage lines: under systemd they would fill the journal.
// What it hands the service host is the service itself: once started, it reports its
// way to running, and stops at the manager's stop.
TEST_F(HostTest, NoWordStartedByTheServiceManagerPrintsNothing) {
    fake_.startedByServiceManager = true;
    fake_.startsService = true;
    fake_.onSleep = [this](uint32_t) {
        if (!fake_.RunStopRequested()) fake_.serviceCallbacks->StopRequested();
    };

    EXPECT_EQ(Run(platform_, {}), 0);

    EXPECT_EQ(console_.Text(), "");
    ASSERT_NE(fake_.serviceCallbacks, nullptr);
    std::vector<uint32_t> states;
    for (const ServiceStatus& status : fake_.statusReports) states.push_back(status.currentState);
    EXPECT_EQ(states, (std::vector<uint32_t>{kServiceStartPending, kServiceStartPending, kServiceRunning,
                                             kServiceStopPending, kServiceStopped}));
}

// One install command line and what it leaves behind. Status 2 means that the words were refused,
// and then start, delayed and changes are not looked at.
struct InstallWordsCase {
    std::vector<std::string> args;
    int status;
    std::string output;  // before the usage lines, when the words are wrong
    StartType start;
    bool delayed;
    // A registration is created with a demand start, so demand needs 0 further calls, auto needs 1
    // for the start type, and delayed needs 2: automatic start first, then the delay.
    int changes;  // calls that change the new registration's start type or its delay
};

TEST_F(HostTest, InstallTakesOneStartTypeAndRefusesEveryOtherWord) {
    const std::string installed = "Morvane Execute installed.\n";
    const StartType demand = StartType::kDemand;
    const std::vector<InstallWordsCase> cases = {
        {{"install"}, 0, installed, demand, false, 0},
        {{"install", "--start", "demand"}, 0, installed, demand, false, 0},
        {{"install", "--start", "auto"}, 0, installed, StartType::kAuto, false, 1},
        {{"/INSTALL", "--start", "Auto"}, 0, installed, StartType::kAuto, false, 1},
        {{"-install", "--start", "delayed"}, 0, installed, StartType::kAuto, true, 2},
        {{"install", "extra"}, 2, "install : unknown word [extra]\n", demand, false, 0},
        {{"install", "/auto", "--start=auto"}, 2, "install : unknown word [/auto]\n", demand, false, 0},
        {{"install", "--start=auto"}, 2, "install : unknown word [--start=auto]\n", demand, false, 0},
        {{"install", "--start"}, 2, "install : --start needs demand, auto or delayed\n", demand, false, 0},
        {{"install", "--start", "boot"}, 2, "install : unknown start type [boot] : demand, auto or delayed\n", demand,
         false, 0},
        {{"install", "--start", "auto", "--start", "demand"}, 2, "install : [--start] given twice\n", demand, false, 0},
        {{"install", "--take-over", "--take-over"}, 2, "install : [--take-over] given twice\n", demand, false, 0},
        // A word's control characters show masked, as a terminal would otherwise obey them.
        {{"install", "x\x1B[2J"}, 2, "install : unknown word [x?[2J]\n", demand, false, 0},
        {{"install", "--start", "auto\x1B[2J"}, 2, "install : unknown start type [auto?[2J] : demand, auto or delayed\n",
         demand, false, 0},
    };
    for (const InstallWordsCase& c : cases) {
        std::string label;
        for (const std::string& arg : c.args) label += arg + " ";
        SCOPED_TRACE(label);
        HostPlatform fresh(dir_);
        std::string before = console_.Text();

        EXPECT_EQ(Run(fresh.Interfaces(), c.args), c.status);

        std::string output = console_.Text().substr(before.size());
        EXPECT_EQ(output, c.status == 2 ? c.output + kUsageLines : c.output);
        EXPECT_EQ(fresh.services.size(), c.status == 0 ? 1u : 0u);
        // Wrong words: nothing at all is asked of the service manager.
        if (c.status == 2) {
            EXPECT_EQ(fresh.Calls(FakeCall::OpenManager), 0);
        }
        if (c.status != 0) continue;
        const FakePlatform::Service& service = fresh.services["Morvane"];
        EXPECT_EQ(service.start, c.start);
        EXPECT_EQ(service.delayedFlag, c.delayed);
        EXPECT_TRUE(service.restartsAfterFault);
        EXPECT_EQ(service.commandLine, "\"" + fresh.executablePath + "\"");
        EXPECT_EQ(fresh.Calls(FakeCall::ChangeManagedService) + fresh.Calls(FakeCall::SetDelayedAutoStart), c.changes);
    }
}

// code 0: no call is made to fail.
struct TakeOverCase {
    const char* name;
    std::vector<std::string> args;
    bool registeredBefore;
    FakeCall failing;
    uint32_t code;
    int status;
    std::string output;
    std::string commandLine;  // the registration's afterwards
    StartType start;
    bool delayed;
    bool restartsAfterFault = true;
};

// The Windows package's own install takes over a registration that is there, made
// by another program or another copy of this one: the quoted path of this program,
// the start type asked for, and no delay that was not asked for.
TEST_F(HostTest, TakeOverPointsARegistrationThatIsThereAtThisProgram) {
    const std::string quoted = "\"" + fake_.executablePath + "\"";
    const std::string installed = "Morvane Execute installed.\n";
    const StartType kAuto = StartType::kAuto;
    const uint32_t kInvalidParameter = 87;
    const std::vector<TakeOverCase> cases = {
        {"registered elsewhere, delayed", {"install", "--start", "auto", "--take-over"}, true, FakeCall::OpenManager, 0,
         0, installed, quoted, kAuto, false},
        {"registered elsewhere, to demand", {"install", "--take-over", "--start", "demand"}, true, FakeCall::OpenManager,
         0, 0, installed, quoted, StartType::kDemand, false},
        {"not registered yet", {"install", "--take-over", "--start", "delayed"}, false, FakeCall::OpenManager, 0, 0,
         installed, quoted, kAuto, true},
        {"start type refused", {"install", "--start", "auto", "--take-over"}, true, FakeCall::ChangeManagedService,
         kAccessDeniedCode, 1, installed + "ChangeServiceConfig failed - Access is denied. (0x5)\n",
         "C:\\Old Place\\morvane.exe", StartType::kDemand, true},
        // Wine's answer to the delay: the service stays installed, with an automatic start.
        {"delay refused", {"install", "--start", "delayed", "--take-over"}, true, FakeCall::SetDelayedAutoStart,
         kInvalidParameter, 1, installed + "ChangeServiceConfig2 failed - The parameter is incorrect. (0x57)\n", quoted,
         kAuto, true},
        // Everything else is done, and the service stays installed without its recovery.
        {"restart after a fault refused", {"install", "--start", "auto", "--take-over"}, true,
         FakeCall::SetRestartAfterFault, kAccessDeniedCode, 1,
         installed + "ChangeServiceConfig2 failed - Access is denied. (0x5)\n", quoted, kAuto, false, false},
    };
    for (const TakeOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostPlatform fresh(dir_);
        fresh.errorTexts[kInvalidParameter] = "The parameter is incorrect.\r\n";
        if (c.registeredBefore) {
            FakePlatform::Service old{"Old Name", "C:\\Old Place\\morvane.exe", kServiceStopped, {}};
            old.delayedFlag = true;
            fresh.services["Morvane"] = old;
        }
        if (c.code) fresh.Fail(c.failing, c.code);
        std::string before = console_.Text();

        EXPECT_EQ(Run(fresh.Interfaces(), c.args), c.status);

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        const FakePlatform::Service& service = fresh.services["Morvane"];
        EXPECT_EQ(service.commandLine, c.commandLine);
        EXPECT_EQ(service.start, c.start);
        EXPECT_EQ(service.delayedFlag, c.delayed);
        EXPECT_EQ(service.restartsAfterFault, c.restartsAfterFault);
        EXPECT_EQ(fresh.Calls(FakeCall::CreateManagedService), c.registeredBefore ? 0 : 1);
        EXPECT_EQ(fresh.descriptions["Morvane"], kDescription);
        EXPECT_EQ(fresh.eventSources["Morvane"], fresh.executablePath);
    }
}

// The schedule of 1.0.0 is known by this digest; the fixture is that file as shipped.
TEST(OldExample, DigestIsThatOfTheShippedFile) {
    std::string old = ReadFile(MORVANE_OLD_EXAMPLE);
    // The size is checked first, so a fixture whose line ends were converted on the way fails here
    // with a plain number instead of only a different digest.
    ASSERT_EQ(old.size(), 2124u);
    Sha256 hash;
    hash.Add(old.data(), old.size());
    // The size includes the terminating zero, which the string comparison below relies on.
    char hex[kSha256HexSize];
    hash.FinishHex(hex);
    EXPECT_STREQ(hex, kOldExampleSha256);
}

struct OldExampleCase {
    const char* name;
    std::string schedule;  // "" : none
    bool exampleThere;
    int status;
    std::string output;
    std::string scheduleAfter;
    std::string example = "";  // "": the Windows example
};

// The schedule that 1.0.0's package installed, untouched, becomes the Windows example;
// any other schedule stays byte for byte.
TEST_F(HostTest, ReplaceOldExampleReplacesOnlyTheUntouchedScheduleOf100) {
    const std::string old = ReadFile(MORVANE_OLD_EXAMPLE);
    ASSERT_FALSE(old.empty());
    const std::string windowsExample = "// Windows example\r\nunit=60\r\n";
    const std::string schedule = dir_.File("morvane.ini");
    const std::string installed = "Morvane Execute installed.\n";
    const std::string largest = windowsExample + std::string(64 * 1024 - windowsExample.size(), '#');
    const std::vector<OldExampleCase> cases = {
        {"untouched", old, true, 0,
         installed + schedule + " was the example schedule of version 1.0.0: it is now the Windows example.\n",
         windowsExample},
        {"one byte more", old + "\n", true, 0, installed, old + "\n"},
        {"CR LF line ends", "unit=5\r\n", true, 0, installed, "unit=5\r\n"},
        {"no schedule", "", true, 0, installed, ""},
        {"no example to put in its place", old, false, 1,
         installed + "Example schedule replacement failed - " + dir_.File("morvane.example.ini") +
             " : The system cannot find the file specified. (0x2)\n",
         old},
        // An example is read whole up to 64 KiB; a larger one is no example.
        {"an example of 64 KiB", old, true, 0,
         installed + schedule + " was the example schedule of version 1.0.0: it is now the Windows example.\n",
         largest, largest},
        // (the fake has no text for the code of a name too long)
        {"an example a byte larger", old, true, 1,
         installed + "Example schedule replacement failed - " + dir_.File("morvane.example.ini") + " : \n", old,
         largest + "x"},
    };
    for (const OldExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostPlatform fresh(dir_);
        std::remove(schedule.c_str());
        std::remove(dir_.File("morvane.example.ini").c_str());
        if (!c.schedule.empty()) WriteFile(schedule, c.schedule);
        if (c.exampleThere) WriteFile(dir_.File("morvane.example.ini"), c.example.empty() ? windowsExample : c.example);
        std::string before = console_.Text();

        EXPECT_EQ(Run(fresh.Interfaces(), {"install", "--replace-old-example"}), c.status);

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        EXPECT_EQ(ReadFile(schedule), c.scheduleAfter);
    }
}

// install registers the quoted executable, describes the service and registers the
// event source with the executable as its message file (the plain path, not the
// quoted command line).
TEST_F(HostTest, InstallRegistersTheQuotedExecutableItsDescriptionAndEventSource) {
    InstallService(platform_);

    EXPECT_EQ(console_.Text(), "Morvane Execute installed.\n");
    ASSERT_EQ(fake_.services.count("Morvane"), 1u);
    EXPECT_EQ(fake_.services["Morvane"].displayName, "Morvane Execute");
    EXPECT_EQ(fake_.services["Morvane"].commandLine, "\"" + fake_.executablePath + "\"");
    EXPECT_EQ(fake_.descriptions["Morvane"], kDescription);
    EXPECT_EQ(fake_.eventSources, (std::map<std::string, std::string>{{"Morvane", fake_.executablePath}}));
}

// code 0: no call is made to fail.
struct InstallFailureCase {
    const char* name;
    FakeCall failing;
    uint32_t code;
    bool installedBefore;
    std::string output;
    bool created;  // this install created the service
    bool described;
    bool sourceRegistered;
};

TEST_F(HostTest, InstallReportsEachFailedStep) {
    const std::vector<InstallFailureCase> cases = {
        {"no executable name", FakeCall::ExecutablePath, kAccessDeniedCode, false,
         "Unable to install Morvane Execute - Access is denied. (0x5)\n", false, false, false},
        {"no manager", FakeCall::OpenManager, kAccessDeniedCode, false, "OpenSCManager failed - Access is denied. (0x5)\n",
         false, false, false},
        {"refused", FakeCall::CreateManagedService, kAccessDeniedCode, false,
         "CreateService failed - Access is denied. (0x5)\n", false, false, false},
        {"installed twice", FakeCall::OpenManager, 0, true,
         "CreateService failed - The specified service already exists. (0x431)\n", false, false, false},
        // A step after the service was created reports its failure and undoes nothing.
        {"description refused", FakeCall::DescribeManagedService, kAccessDeniedCode, false,
         "Morvane Execute installed.\nChangeServiceConfig2 failed - Access is denied. (0x5)\n", true, false, true},
        {"event source refused", FakeCall::AddEventSource, kAccessDeniedCode, false,
         "Morvane Execute installed.\nEvent source registration failed - Access is denied. (0x5)\n", true, true, false},
    };
    for (const InstallFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostPlatform fresh(dir_);
        if (c.installedBefore) fresh.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"old\"", kServiceStopped, {}};
        if (c.code) fresh.Fail(c.failing, c.code);
        std::string before = console_.Text();

        // Every failure message makes the status a failure, though a created service stays.
        EXPECT_FALSE(InstallService(fresh.Interfaces()));

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        EXPECT_EQ(fresh.services.size(), c.installedBefore || c.created ? 1u : 0u);
        if (c.installedBefore) {
            EXPECT_EQ(fresh.services["Morvane"].commandLine, "\"old\"");
        }
        EXPECT_EQ(fresh.descriptions.count("Morvane"), c.described ? 1u : 0u);
        EXPECT_EQ(fresh.eventSources.count("Morvane"), c.sourceRegistered ? 1u : 0u);
        EXPECT_EQ(fresh.Calls(FakeCall::AddEventSource), c.created ? 1 : 0);
    }
}

// code 0: no call is made to fail.
struct RemoveCase {
    const char* name;
    bool installed;
    uint32_t state;
    // The states that the status queries return one after another once the stop has been asked
    // for.
    std::vector<uint32_t> stopSequence;
    FakeCall failing;
    uint32_t code;
    std::string output;
    // The number of waits, which is also the number of dots after "Stopping Morvane Execute".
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
        if (c.installed) fresh.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"x\"", c.state, c.stopSequence};
        if (c.code) fresh.Fail(c.failing, c.code);
        std::string before = console_.Text();

        RemoveService(fresh.Interfaces());

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        EXPECT_EQ(fresh.sleeps, std::vector<uint32_t>(c.sleeps, 1));
        EXPECT_EQ(fresh.services.count("Morvane") == 0, c.removed || !c.installed);
    }
}

// handled is the handler's return value; false tells the system that the event was not dealt with
// here.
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
        // The handler asks the stop of the console run under way: it is called during
        // the run's first sleep, and an event it does not handle is followed by a Ctrl+C
        // that ends the run.
        HostPlatform fresh(dir_);
        bool called = false;
        bool handled = false;
        bool stopRequested = false;
        std::string said;
        fresh.onSleep = [&](uint32_t) {
            if (called) return;
            called = true;
            std::string before = console_.Text();
            handled = ConsoleCtrlHandler(c.event);
            said = console_.Text().substr(before.size());
            stopRequested = fresh.RunStopRequested();
            if (!stopRequested) ConsoleCtrlHandler(kConsoleCtrlC);
        };

        EXPECT_EQ(Run(fresh.Interfaces(), {"-run"}), 0);

        ASSERT_TRUE(called);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(said, c.handled ? "Stopping Morvane Execute.\n" : "");
        EXPECT_EQ(stopRequested, c.handled);
    }
}

// A foreground run starts the schedule's tasks and keeps its listing and starts on the console.
TEST_F(HostTest, ConsoleRunShowsStartsUntilCtrlC) {
    WriteFile(dir_.File("morvane.ini"), "unit=1\n+task=1,0,job.cmd\n");
    int passes = 0;
    fake_.onSleep = [this, &passes](uint32_t) {
        if (++passes == 2) fake_.consoleHandler(kConsoleCtrlBreak);
    };

    EXPECT_EQ(Run(platform_, {"-run"}), 0);

    std::string job = fake_.executablePath.substr(0, fake_.executablePath.size() - 11) + "job.cmd";
    EXPECT_EQ(fake_.started, std::vector<std::string>(2, job));
    std::string output = console_.Text();
    EXPECT_EQ(output.rfind("Running Morvane Execute.\nUnit is [1sec.]\n", 0), 0u) << output;
    EXPECT_NE(output.find("Exec [" + job + "]\n"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 26), "Stopping Morvane Execute.\n") << output;
    EXPECT_TRUE(fake_.statusReports.empty());
}

// A service host that runs the service at once, on the calling thread, as if the
// service manager had started it.
class DispatchingPlatform : public HostPlatform {
public:
    explicit DispatchingPlatform(const TempDir& dir) : HostPlatform(dir) { startsService = true; }
};

struct ExitStatusCase {
    const char* name;
    std::vector<std::string> args;
    // Prepares the platform just before the run, for instance by adding a service, making a call
    // fail or moving the program.
    std::function<void(DispatchingPlatform&)> arrange;
    int status;
};

// 0 only when the word did what it was asked; 1 for every failure; a service that
// stopped with an error ends the process with its exit code where a status can carry it.
TEST_F(HostTest, ExitStatusOfEveryWord) {
    const uint32_t pending = kServiceStopPending;
    const std::string noSchedule = dir_.File("elsewhere/morvane.exe");
    auto installed = [](uint32_t state, std::vector<uint32_t> stopSequence) {
        return [state, stopSequence](DispatchingPlatform& p) {
            p.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"x\"", state, stopSequence};
        };
    };
    auto failing = [](FakeCall call, uint32_t code) { return [call, code](DispatchingPlatform& p) { p.Fail(call, code); }; };
    auto nothing = [](DispatchingPlatform&) {};
    auto movedAway = [noSchedule](DispatchingPlatform& p) { p.executablePath = noSchedule; };
    const std::vector<ExitStatusCase> cases = {
        {"install", {"install"}, nothing, 0},
        {"install, no executable name", {"install"}, failing(FakeCall::ExecutablePath, kAccessDeniedCode), 1},
        {"install, no manager", {"-install"}, failing(FakeCall::OpenManager, kAccessDeniedCode), 1},
        {"install, service exists", {"install"}, installed(kServiceStopped, {}), 1},
        {"remove, stopped service", {"remove"}, installed(kServiceStopped, {}), 0},
        {"remove, running service stops", {"remove"}, installed(kServiceRunning, {pending, kServiceStopped}), 0},
        {"remove, no manager", {"remove"}, failing(FakeCall::OpenManager, kAccessDeniedCode), 1},
        {"remove, not installed", {"/remove"}, nothing, 1},
        {"remove, delete refused",
         {"remove"},
         [](DispatchingPlatform& p) {
             p.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"x\"", kServiceStopped, {}};
             p.Fail(FakeCall::DeleteManagedService, kMarkedForDeleteCode);
         },
         1},
        {"remove, service failed to stop", {"remove"}, installed(kServiceRunning, {pending, kServiceRunning}), 1},
        {"run, stopped by Ctrl+C", {"-run"}, nothing, 0},
        {"debug, stopped by Ctrl+C", {"debug"}, nothing, 0},
        {"run, no schedule", {"run"}, movedAway, 1},
        {"debug, no schedule", {"-debug"}, movedAway, 1},
        {"no word, service stopped normally", {}, nothing, 0},
        {"no word, dispatcher not started", {}, failing(FakeCall::RunService, kNotConnectedCode), 1},
        {"no word, service without a schedule", {}, movedAway, 2},
        {"no word, service code beyond 255", {"-help"}, failing(FakeCall::ReadFileTimes, kNoSuchServiceCode), 1},
    };
    for (const ExitStatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchingPlatform fresh(dir_);
        // Whatever runs the schedule is stopped during its first sleep: Ctrl+C, or the manager's stop.
        fresh.onSleep = [&fresh](uint32_t) {
            if (fresh.RunStopRequested()) return;
            if (fresh.consoleHandler) fresh.consoleHandler(kConsoleCtrlC);
            if (fresh.serviceCallbacks) fresh.serviceCallbacks->StopRequested();
        };
        c.arrange(fresh);

        EXPECT_EQ(Run(fresh.Interfaces(), c.args), c.status);
    }
}

// A console whose stop events cannot be taken the usual way says so, and the
// stop-only routine handed to the platform still ends the run after its pass.
TEST_F(HostTest, ConsoleHandlerThatCannotBeInstalledIsReportedAndStopOnlyStillStops) {
    fake_.Fail(FakeCall::InstallConsoleHandler, kAccessDeniedCode);
    fake_.onSleep = [this](uint32_t) {
        if (fake_.consoleStopOnly) fake_.consoleStopOnly();
    };

    EXPECT_EQ(Run(platform_, {"-run"}), 0);

    EXPECT_EQ(console_.Text(),
              "Running Morvane Execute.\n"
              "Console control handler failed - Access is denied. (0x5)\n"
              "Unit is [60sec.]\nTask list\n\n");
    EXPECT_EQ(fake_.sleeps.size(), 1u);
}

// code 0: no call is made to fail.
struct RemoveSourceCase {
    const char* name;
    bool installed;
    bool sourceRegistered;
    FakeCall failing;
    uint32_t code;
    std::string output;
    bool sourceLeft;
};

// remove takes the event source back once the service is deleted; a service
// registered without one (an older install) is removed without a complaint.
TEST_F(HostTest, RemoveDeletesTheEventSourceAfterTheService) {
    const std::vector<RemoveSourceCase> cases = {
        {"source registered", true, true, FakeCall::OpenManager, 0, "Morvane Execute removed.\n", false},
        {"no source", true, false, FakeCall::OpenManager, 0, "Morvane Execute removed.\n", false},
        {"source removal refused", true, true, FakeCall::DeleteEventSource, kAccessDeniedCode,
         "Morvane Execute removed.\nEvent source removal failed - Access is denied. (0x5)\n", true},
        {"delete refused", true, true, FakeCall::DeleteManagedService, kMarkedForDeleteCode,
         "DeleteService failed - The specified service has been marked for deletion. (0x430)\n", true},
        {"not installed", false, true, FakeCall::OpenManager, 0,
         "OpenService failed - The specified service does not exist as an installed service. (0x424)\n", true},
    };
    for (const RemoveSourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostPlatform fresh(dir_);
        if (c.installed) fresh.services["Morvane"] = FakePlatform::Service{"Morvane Execute", "\"x\"", kServiceStopped, {}};
        if (c.sourceRegistered) fresh.eventSources["Morvane"] = fresh.executablePath;
        if (c.code) fresh.Fail(c.failing, c.code);
        std::string before = console_.Text();

        // Removed cleanly exactly when no failure message was printed.
        EXPECT_EQ(RemoveService(fresh.Interfaces()), c.output.find("failed") == std::string::npos);

        EXPECT_EQ(console_.Text().substr(before.size()), c.output);
        EXPECT_EQ(fresh.eventSources.count("Morvane"), c.sourceLeft ? 1u : 0u);
    }
}

}  // namespace

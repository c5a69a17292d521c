// install and remove with systemd running: a stand-in systemctl, a script that
// records each call's arguments and plays the answers the test gives, takes the
// place of the real one, the unit directory is the test's, and the test's service
// registry says that systemd manages it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/installer.h"
#include "platform/platform.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/systemctl.h"
#include "platform/posix/systemd_unit.h"
#include "support/relocated_file_system.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {

// One call of systemctl: the arguments it is to receive, and its answer.
struct Exchange {
    // One line as the script logs it: the arguments joined by single spaces, without the program's
    // name.
    std::string arguments;
    // The exit status the script ends with; 0 is success, and the cases use 1 for a refusal.
    int status;
    std::string output;
};

// A systemctl that answers the n-th call with the n-th exchange's output and
// status, and exits with 99 when it is called more often than the test expects.
class StandInSystemctl {
public:
    // The script logs its arguments first and then counts the log's lines, so the first call finds
    // 1 and answers from reply.1 and reply.1.out. A call beyond the played answers is therefore in
    // the log too, although it exits with 99.
    StandInSystemctl() : program_(dir_.File("systemctl")), calls_(dir_.File("calls")) {
        WriteFile(program_,
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$*\" >>'" + calls_ + "'\n"
                  "reply='" + dir_.File("reply") + ".'$(wc -l <'" + calls_ + "')\n"
                  "[ -f \"$reply\" ] || exit 99\n"
                  "cat \"$reply.out\"\n"
                  "exit $(cat \"$reply\")\n");
        // Without the execute bits the script could not be started as a program.
        chmod(program_.c_str(), 0755);
    }

    // Numbers the answers from 1 to match the script's line count. Nothing resets the log here, so
    // this is to be called before the first call; answers played later would be filed under
    // numbers already used up.
    void Play(const std::vector<Exchange>& exchanges) {
        for (size_t i = 0; i < exchanges.size(); ++i) {
            const std::string reply = dir_.File("reply." + std::to_string(i + 1));
            WriteFile(reply, std::to_string(exchanges[i].status) + "\n");
            WriteFile(reply + ".out", exchanges[i].output);
        }
    }

    // The arguments of every call so far, one line each.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        const std::string text = ReadFile(calls_);
        size_t start = 0;
        // Only text ended by a newline counts as a call, which suits the script, as it ends each
        // record with one.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    const std::string& Program() const { return program_; }

private:
    // Declared first because the initializers of both paths below ask it for their names.
    TempDir dir_;
    std::string program_;
    std::string calls_;
};

// The installer's one-second waits only counted.
class QuickClock : public Clock {
public:
    int64_t Now() override { return SystemClock().Now(); }
    // Returns at once, so a case that polls three times costs no three seconds, and keeps the
    // length asked for so that the test can check it.
    void SleepSeconds(uint32_t seconds) override { sleeps.push_back(seconds); }
    void InterruptSleeps() override {}
    void ResumeSleeps() override {}
    std::vector<uint32_t> sleeps;
};



enum class Action { kInstall, kRemove };

// One run of install or remove: whether the unit file exists beforehand, the systemctl calls
// expected in order with their answers, then the console text, whether the unit file exists
// afterwards and the number of one-second waits.
struct ManagerCase {
    const char* name;
    Action action;
    bool unitBefore;
    std::vector<Exchange> exchanges;
    std::string output;
    bool unitAfter;
    size_t sleeps;
};

// Must match the installer's arguments word for word and in order, since the logged line is
// compared as a whole.
const char kShow[] = "show -p ActiveState --value Morvane.service";
const char kStop[] = "stop --no-block Morvane.service";
const char kReload[] = "daemon-reload";
// Unlike a unit that an install would write, so an overwritten file shows up in the comparison of
// contents.
const char kUnitBefore[] = "[Unit]\nDescription=installed before\n";

class SystemdManagerTest : public ::testing::Test {
protected:
    SystemdManagerTest()
        : program_(dir_.File("morvane")),
          files_(program_),
          registry_(PosixServiceRegistry::Systemd::kPlayedByTest),
          unit_(units_.File("Morvane.service")) {
        WriteFile(program_, "#!/bin/sh\nexit 0\n");
        chmod(program_.c_str(), 0755);
        SetServiceUnitDirectory(units_.Path().c_str());
    }
    ~SystemdManagerTest() override {
        SetSystemctlStandIn(nullptr);
        SetServiceUnitDirectory(nullptr);
    }

    TempDir dir_;
    TempDir units_;
    std::string program_;
    RelocatedFileSystem files_;
    QuickClock clock_;
    // The system's service registry, with the stand-in systemctl playing a systemd
    // that runs and owns the test's unit directory.
    PosixServiceRegistry registry_;
    const Platform platform_ = Replaced(Replaced(Replaced(SystemPlatform(), files_), clock_), registry_);
    std::string unit_;
};

TEST_F(SystemdManagerTest, InstallAndRemoveTellSystemdAndStopWhatRuns) {
    const std::string failed = "systemctl reported a failure (0x20000004)";
    const std::vector<ManagerCase> cases = {
        {"install reloads systemd", Action::kInstall, false, {{kReload, 0, ""}}, "Morvane Execute installed.\n", true, 0},
        {"install takes the unit back when the reload fails", Action::kInstall, false, {{kReload, 1, ""}},
         "CreateService failed - " + failed + "\n", false, 0},
        {"install over an existing unit tells systemd nothing", Action::kInstall, true, {},
         "CreateService failed - File exists (0x11)\n", true, 0},
        {"remove of a stopped service deletes and reloads", Action::kRemove, true,
         {{kShow, 0, "inactive\n"}, {kShow, 0, "inactive\n"}, {kReload, 0, ""}}, "Morvane Execute removed.\n", false,
         0},
        {"remove stops a running service, polls its state until it is inactive", Action::kRemove, true,
         {{kShow, 0, "active\n"},
          {kStop, 0, ""},
          {kShow, 0, "active\n"},
          {kShow, 0, "deactivating\n"},
          {kShow, 0, "deactivating\n"},
          {kShow, 0, "inactive\n"},
          {kShow, 0, "inactive\n"},
          {kReload, 0, ""}},
         "Stopping Morvane Execute...\nMorvane Execute stopped.\nMorvane Execute removed.\n", false, 3},
        {"a refused stop keeps the unit of the running service", Action::kRemove, true,
         {{kShow, 0, "active\n"}, {kStop, 1, ""}, {kShow, 0, "active\n"}},
         "DeleteService failed - Device or resource busy (0x10)\n", true, 0},
        {"a service back to running keeps its unit", Action::kRemove, true,
         {{kShow, 0, "active\n"}, {kStop, 0, ""}, {kShow, 0, "deactivating\n"}, {kShow, 0, "active\n"},
          {kShow, 0, "active\n"}},
         "Stopping Morvane Execute.\nMorvane Execute failed to stop.\n"
         "DeleteService failed - Device or resource busy (0x10)\n",
         true, 1},
        {"a state that cannot be read ends the polling and keeps the unit", Action::kRemove, true,
         {{kShow, 0, "active\n"}, {kStop, 0, ""}, {kShow, 0, "deactivating\n"}, {kShow, 1, ""}, {kShow, 1, ""}},
         "Stopping Morvane Execute.\nMorvane Execute failed to stop.\nDeleteService failed - " + failed + "\n", true,
         1},
        {"a state systemd does not name keeps the unit", Action::kRemove, true,
         {{kShow, 0, "maintenance\n"}, {kShow, 0, "maintenance\n"}},
         "DeleteService failed - Protocol error (0x47)\n", true, 0},
        {"remove whose reload fails reports it", Action::kRemove, true,
         {{kShow, 0, "inactive\n"}, {kShow, 0, "failed\n"}, {kReload, 1, ""}},
         "DeleteService failed - " + failed + "\n", false, 0},
    };
    for (const ManagerCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandInSystemctl systemctl;
        ASSERT_TRUE(SetSystemctlStandIn(systemctl.Program().c_str()));
        systemctl.Play(c.exchanges);
        std::remove(unit_.c_str());
        if (c.unitBefore) WriteFile(unit_, kUnitBefore);
        clock_.sleeps.clear();
        ScopedConsole console;

        if (c.action == Action::kInstall) {
            InstallService(platform_);
        } else {
            RemoveService(platform_);
        }

        EXPECT_EQ(console.Text(), c.output);
        std::vector<std::string> expected;
        for (const Exchange& exchange : c.exchanges) expected.push_back(exchange.arguments);
        EXPECT_EQ(systemctl.Calls(), expected);
        EXPECT_EQ(FileExists(unit_), c.unitAfter);
        if (c.unitAfter && c.unitBefore) {
            EXPECT_EQ(ReadFile(unit_), kUnitBefore);
        }
        EXPECT_EQ(clock_.sleeps, std::vector<uint32_t>(c.sleeps, 1));
        SetSystemctlStandIn(nullptr);
    }
}

// systemctl's output is kept up to the buffer's size less one, and its failure is told by its exit status.
TEST(SystemctlStandIn, OutputIsCutToTheBufferAndAFailureIsReported) {
    StandInSystemctl systemctl;
    ASSERT_TRUE(SetSystemctlStandIn(systemctl.Program().c_str()));
    // The stand-in only runs in systemctl's place: whether systemd runs is the machine's answer still.
    struct stat marker;
    // Either answer passes, as long as it agrees with the directory's presence on the machine
    // running the test.
    EXPECT_EQ(SystemdRunning(), lstat("/run/systemd/system", &marker) == 0 && S_ISDIR(marker.st_mode));
    const std::string longText = "0123456789abcdefghij\n";
    systemctl.Play({{"--version", 0, longText}, {"--no-such-option", 1, "ignored\n"}});
    const char* const version[] = {"--version", nullptr};
    // Room for seven characters and the terminating zero: of the 21 played, "0123456" remains, and
    // the call still returns 0.
    char output[8];
    EXPECT_EQ(RunSystemctl(version, output, sizeof output), 0);
    EXPECT_EQ(std::string(output), longText.substr(0, sizeof output - 1));
    const char* const unknown[] = {"--no-such-option", nullptr};
    // A caller that wants no output passes a null buffer of size 0; exit status 1 comes back as
    // the general systemctl error, not as 1.
    EXPECT_EQ(RunSystemctl(unknown, nullptr, 0), static_cast<int>(kSystemctlFailedError));
    EXPECT_EQ(systemctl.Calls(), (std::vector<std::string>{"--version", "--no-such-option"}));
    SetSystemctlStandIn(nullptr);
    EXPECT_FALSE(SystemctlStandsIn());
}

}  // namespace

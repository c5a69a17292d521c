// The Linux build's platform where it meets the machine: the computer's name
// against the host name, the error events that go to syslog, and the file watch's
// inotify when the watched directory goes, and the one-open look at a file.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "foundation/computer_name.h"
#include "foundation/console.h"
#include "foundation/event_report.h"
#include "host/service_runtime.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/posix/system_log.h"
#include "platform/file_system.h"
#include "platform/wait.h"
#include "support/test_files.h"

namespace {

// What `uname -n` prints, without its line end.
std::string UnameNodeName() {
    FILE* pipe = popen("uname -n", "r");
    if (!pipe) return "";
    char line[256] = "";
    if (!std::fgets(line, sizeof line, pipe)) line[0] = '\0';
    pclose(pipe);
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// A NetBIOS-like name: the host name up to its first dot, at most 15 characters, upper-cased.
TEST(PosixComputerName, IsTheHostNameCutAtItsFirstDotTo15CharactersInUpperCase) {
    const std::string node = UnameNodeName();
    ASSERT_FALSE(node.empty());
    std::string expected = node.substr(0, node.find('.')).substr(0, 15);
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    char name[16];
    ASSERT_TRUE(OwnComputerName(SystemPlatform().files, name, sizeof name));
    EXPECT_EQ(std::string(name), expected) << "uname -n: " << node;
}

struct HostNameCase {
    const char* hostName;
    const char* computerName;
};

// The same under host names of the test's own, in a UTS namespace of this process's.
TEST(PosixComputerName, FollowsEachHostName) {
    if (unshare(CLONE_NEWUTS) != 0) GTEST_SKIP() << "no UTS namespace: " << std::strerror(errno);
    const std::vector<HostNameCase> cases = {
        {"vm", "VM"},
        {"node7.example.org", "NODE7"},
        {"MiXeD.Case", "MIXED"},
        {"fifteen-chars-1", "FIFTEEN-CHARS-1"},
        {"sixteen-chars-12", "SIXTEEN-CHARS-1"},
        {"alphabetagammadelta.example.org", "ALPHABETAGAMMAD"},
        {"a.b.c", "A"},
    };
    for (const HostNameCase& c : cases) {
        SCOPED_TRACE(c.hostName);
        ASSERT_EQ(sethostname(c.hostName, std::strlen(c.hostName)), 0) << std::strerror(errno);
        ASSERT_EQ(UnameNodeName(), c.hostName);
        char name[16];
        ASSERT_TRUE(OwnComputerName(SystemPlatform().files, name, sizeof name));
        EXPECT_STREQ(name, c.computerName);
    }
}

struct SyslogEntry {
    std::string ident;
    int facility;
    int priority;
    std::string first;
    std::string second;
    uint32_t id;
    std::string text;
};

std::vector<SyslogEntry> g_sent;

void RecordEntry(const SystemLogEntry& entry) {
    g_sent.push_back({entry.ident, entry.facility, entry.priority, entry.first, entry.second, entry.id, entry.text});
}

// What report sends to syslog must be one entry of the service, for a daemon; in g_sent.
void ExpectOneEntryOfTheService(const std::function<void()>& report) {
    g_sent.clear();
    SetSystemLogWriter(RecordEntry);
    report();
    SetSystemLogWriter(nullptr);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].ident, "Morvane");
    EXPECT_EQ(g_sent[0].facility, LOG_DAEMON);
}

// An error event becomes one syslog entry from the source, at error priority, for a daemon.
TEST(PosixErrorEvent, GoesToSyslogAsOneErrorEntryOfTheService) {
    const Platform platform = SystemPlatform();
    ServiceRuntime runtime(platform);
    ASSERT_NO_FATAL_FAILURE(ExpectOneEntryOfTheService([&runtime] { runtime.ReportErrorEvent("SetServiceStatus", 5); }));
    EXPECT_EQ(g_sent[0].priority, LOG_ERR);
    EXPECT_EQ(g_sent[0].first, "Morvane error: 5");
    EXPECT_EQ(g_sent[0].second, "SetServiceStatus");
    EXPECT_EQ(g_sent[0].id, 0u);
    EXPECT_EQ(g_sent[0].text, "[0] Morvane error: 5 SetServiceStatus (" + std::string(std::strerror(5)) + ")");
    EXPECT_EQ(runtime.StopExitCode(), 5);
}

// Every other event: one entry of the daemon facility, at the priority of its level,
// its identifier in brackets before its text; also in console mode.
TEST(PosixEvent, GoesToSyslogWithThePriorityOfItsLevelAndItsIdentifierFirst) {
    struct Case {
        uint32_t id;
        int priority;
        const char* text;
    };
    const Case cases[] = {
        {100, LOG_INFO, "Schedule loaded : file [/opt/morvane/morvane.ini] unit [60] tasks [3]"},
        {101, LOG_WARNING, "No delay time : in command [5]"},
        {200, LOG_ERR, "Execute error : file [/opt/x] : [No such file or directory]"},
        {300, LOG_ERR, "Log file error : [/opt/morvane/morvane.log] : [Too many levels of symbolic links]"},
    };
    SetConsoleMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NO_FATAL_FAILURE(ExpectOneEntryOfTheService([&] { ReportEvent(SystemPlatform().events, c.id, "%s\n", c.text); }));
        EXPECT_EQ(g_sent[0].priority, c.priority);
        EXPECT_EQ(g_sent[0].id, c.id);
        EXPECT_EQ(g_sent[0].text, "[" + std::to_string(c.id) + "] " + c.text);
    }
    SetConsoleMode(false);
}

// The system's file watch follows the file's path. When the directory goes (renamed,
// or deleted: also while a file in it is held open, as the running program holds its
// own, which keeps the directory from telling of its own deletion), the wait ends,
// and the directory made at the path is watched from then on: a save there ends a
// wait again, while writes of other files there, of the file in the renamed
// directory and of other entries of the parent end none. The system queues its
// events as the changes are made, so a wait that returns at its time saw none.
struct DirectoryGoes {
    const char* what;
    bool deleted;        // else renamed
    bool heldOpen;       // a file in the directory is held open meanwhile
    bool missingAWhile;  // made again only after a wait that found none
};

constexpr int64_t kEnoughForAnEvent = 10000;
constexpr int64_t kNoEvent = 200;

void ExpectFollowed(const DirectoryGoes& c) {
    namespace fs = std::filesystem;
    TempDir top;
    const std::string dir = top.File("app");
    const std::string moved = top.File("app.old");
    const std::string ini = dir + "/morvane.ini";
    fs::create_directory(dir);
    WriteFile(ini, "unit=1\n");
    int held = c.heldOpen ? open((dir + "/morvane").c_str(), O_CREAT | O_RDONLY | O_CLOEXEC, 0755) : -1;
    Waiter& waiter = SystemWaiter();
    ASSERT_TRUE(waiter.WatchFile(ini.c_str()));

    if (c.deleted) {
        fs::remove_all(dir);
    } else {
        fs::rename(dir, moved);
    }
    if (!c.missingAWhile) fs::create_directory(dir);
    ASSERT_EQ(waiter.Wait(kEnoughForAnEvent), WakeReason::kFileChanged) << "the directory went";
    if (c.missingAWhile) {
        ASSERT_EQ(waiter.Wait(kNoEvent), WakeReason::kTimeUp) << "no directory at the path yet";
        fs::create_directory(dir);
        ASSERT_EQ(waiter.Wait(kEnoughForAnEvent), WakeReason::kFileChanged) << "the directory made again";
    }

    WriteFile(dir + "/morvane.log", "written\n");
    EXPECT_EQ(waiter.Wait(kNoEvent), WakeReason::kTimeUp) << "another file of the new directory";
    if (!c.deleted) {
        WriteFile(moved + "/morvane.ini", "unit=2\n");
        EXPECT_EQ(waiter.Wait(kNoEvent), WakeReason::kTimeUp) << "the file in the renamed directory";
    }
    WriteFile(top.File("beside"), "");
    fs::rename(top.File("beside"), top.File("beside.old"));
    fs::remove(top.File("beside.old"));
    EXPECT_EQ(waiter.Wait(kNoEvent), WakeReason::kTimeUp) << "other entries of the parent";
    WriteFile(ini, "unit=3\n");
    EXPECT_EQ(waiter.Wait(kEnoughForAnEvent), WakeReason::kFileChanged) << "the save in the new directory";

    waiter.StopWatching();
    if (held >= 0) close(held);
}

TEST(PosixFileWatch, FollowsThePathWhenTheDirectoryGoes) {
    const DirectoryGoes cases[] = {
        {"renamed, a new one made", false, false, false},
        {"renamed while a file in it is held, a new one made", false, true, false},
        {"renamed, made again later", false, false, true},
        {"deleted, made again", true, false, false},
        {"deleted while a file in it is held, made again", true, true, false},
        {"deleted while a file in it is held, made again later", true, true, true},
    };
    SystemClock().ResumeSleeps();
    for (const DirectoryGoes& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFollowed(c);
    }
}

}  // namespace

// One look at a file tells, from one open, what the stamps' capture and the settling
// questions each tell apart: the same stamps, the age and the writer, and fails as
// the capture fails. A writer of this process counts as one (the lease is refused).
TEST(PosixFileLook, TellsTheStampsTheAgeAndTheWriterAsTheCallsApart) {
    TempDir dir;
    const std::string ini = dir.File("morvane.ini");
    WriteFile(ini, "unit=1\n");
    FileSystem& files = SystemFileSystem();
    struct Case {
        const char* what;
        bool writerOpen;
    };
    for (const Case& c : {Case{"no writer", false}, Case{"a writer holds it open", true}}) {
        SCOPED_TRACE(c.what);
        int writer = c.writerOpen ? open(ini.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
        FileLook look;
        FileTimes times;
        int64_t age = 0;
        ASSERT_TRUE(files.LookAtFile(ini.c_str(), &look, nullptr));
        ASSERT_TRUE(files.ReadFileTimes(ini.c_str(), &times, nullptr));
        ASSERT_TRUE(files.MillisecondsSinceChange(ini.c_str(), &age));
        WriterState apart = files.WriterOf(ini.c_str());
        if (writer >= 0) close(writer);
        EXPECT_EQ(look.times.creation, times.creation);
        EXPECT_EQ(look.times.lastWrite, times.lastWrite);
        EXPECT_EQ(look.times.size, times.size);
        EXPECT_TRUE(look.aged);
        EXPECT_LE(look.millisecondsSinceChange, age);
        EXPECT_TRUE(look.writerTold);
        EXPECT_EQ(look.writer, apart);
        if (apart != WriterState::kUnknown) {
            EXPECT_EQ(look.writer, c.writerOpen ? WriterState::kHeld : WriterState::kNone);
        }
    }
    for (const std::string& path : {dir.File("absent.ini"), dir.Path()}) {
        SCOPED_TRACE(path);
        FileLook look;
        FileTimes times;
        uint32_t lookError = 0, captureError = 0;
        EXPECT_FALSE(files.LookAtFile(path.c_str(), &look, &lookError));
        EXPECT_FALSE(files.ReadFileTimes(path.c_str(), &times, &captureError));
        EXPECT_EQ(lookError, captureError);
        EXPECT_FALSE(look.writerTold);
    }
}

// The path's stamps come without an open: a FIFO at the path (whose open for reading
// would wait for a writer, were it not asked not to block) fails as no regular file.
TEST(PosixFileLook, ThePathsStampsRefuseAFifoWithoutOpeningIt) {
    TempDir dir;
    const std::string fifo = dir.File("morvane.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FileTimes times;
    uint32_t error = 0;
    EXPECT_FALSE(SystemFileSystem().ReadPathTimes(fifo.c_str(), &times, &error));
    EXPECT_EQ(error, static_cast<uint32_t>(EINVAL));
}

// A look that does not want the writer takes no lease: a writer that holds the file
// open goes untold (and its lease is not refused), the stamps and the age as ever.
TEST(PosixFileLook, LooksThatWantNoWriterTellNone) {
    TempDir dir;
    const std::string ini = dir.File("morvane.ini");
    WriteFile(ini, "unit=1\n");
    FileSystem& files = SystemFileSystem();
    int writer = open(ini.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    FileLook look;
    look.writerWanted = false;
    FileTimes times;
    ASSERT_TRUE(files.LookAtFile(ini.c_str(), &look, nullptr));
    ASSERT_TRUE(files.ReadFileTimes(ini.c_str(), &times, nullptr));
    close(writer);
    EXPECT_EQ(look.times.lastWrite, times.lastWrite);
    EXPECT_EQ(look.times.size, times.size);
    EXPECT_TRUE(look.aged);
    EXPECT_FALSE(look.writerTold);
    EXPECT_EQ(look.writer, WriterState::kUnknown);
}

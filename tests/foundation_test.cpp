// The base path, the log file, the texts of system errors and console output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/ascii.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/log_sink.h"
#include "foundation/log_watch.h"
#include "foundation/message_sink.h"
#include "foundation/sha256.h"
#include "platform/error_codes.h"
#include "platform/path_rules.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/task_table.h"
#include "support/recording_sink.h"
#include "support/test_files.h"

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// ---- Base path ----

struct BasePathCase {
    const char* name;
    std::string executable;
    std::map<std::string, std::string> entryNames;
    std::string expected;
};

// Each case's base path by the rules of style, the stored name asked for once.
void ExpectBasePaths(const std::vector<BasePathCase>& cases, PathStyle style) {
    for (const BasePathCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.entryNames = c.entryNames;
        const Platform platform = fake.Interfaces();
        char base[kPathSize];
        ASSERT_TRUE(BuildBasePath(platform.files, c.executable.c_str(), style, base));
        EXPECT_EQ(std::string(base), c.expected);
        EXPECT_EQ(fake.Calls(FakeCall::DirectoryEntryName), 1);
    }
}

// By the Windows path rules, in both builds.
TEST(ModuleBasePath, DerivesFromTheExecutablesPath) {
    const std::vector<BasePathCase> cases = {
        {"extension cut", "C:\\Tools\\runner.exe", {}, "C:\\Tools\\runner"},
        {"no extension", "C:\\Tools\\runner", {}, "C:\\Tools\\runner"},
        {"dot in a directory name", "C:\\My.Tools\\runner", {}, "C:\\My.Tools\\runner"},
        {"only the last dot", "C:\\My.Tools\\run.ner.exe", {}, "C:\\My.Tools\\run.ner"},
        {"slash separators", "/opt/tools/morvane.exe", {}, "/opt/tools/morvane"},
        {"slash, dot in a directory", "/opt/my.tools/morvane", {}, "/opt/my.tools/morvane"},
        {"no separator", "runner.exe", {}, "runner"},
        {"8.3 alias replaced by the stored name", "C:\\TOOLS\\RUNNER~1.EXE",
         {{"C:\\TOOLS\\RUNNER~1.EXE", "runner-service.exe"}}, "C:\\TOOLS\\runner-service"},
        {"letter case as stored", "C:\\TOOLS\\MORVANE.EXE", {{"C:\\TOOLS\\MORVANE.EXE", "Morvane.exe"}},
         "C:\\TOOLS\\Morvane"},
        {"stored name on a slash path", "/opt/tools/RUN~1", {{"/opt/tools/RUN~1", "runner"}}, "/opt/tools/runner"},
        {"backslash counts before slash", "C:\\Tools\\sub/RUN~1.EXE",
         {{"C:\\Tools\\sub/RUN~1.EXE", "runner.exe"}}, "C:\\Tools\\runner"},
    };
    ExpectBasePaths(cases, PathStyle::kWindows);
}

// The base path is asked for at every call; a table asks once, at its first load, and
// keeps it: its commands stay beside the executable it started with.
TEST(ModuleBasePath, KeptByATableFromItsFirstLoad) {
#if defined(_WIN32)
    const std::string tools = "C:\\Tools\\";
    const std::string other = "C:\\Other\\";
#else
    const std::string tools = "/opt/tools/";
    const std::string other = "/opt/other/";
#endif
    FakePlatform fake;
    fake.executablePath = tools + "morvane.exe";
    const Platform platform = fake.Interfaces();
    const ScheduleClock clock(platform.clock);
    ScopedLog log;
    TempDir dir;
    const std::string ini = dir.File("morvane.ini");
    WriteFile(ini, "+task=1,0,job.cmd\n");
    RecordingSink sink;
    TaskTable table(sink, platform, clock);
    ASSERT_TRUE(table.Load(ini.c_str(), false));
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(std::string(table.Commands().CStr(0)), tools + "job.cmd");
    fake.executablePath = other + "other.exe";
    ASSERT_TRUE(table.Load(ini.c_str(), true));
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(std::string(table.Commands().CStr(0)), tools + "job.cmd");
    EXPECT_EQ(fake.Calls(FakeCall::ExecutablePath), 1);
}

TEST(ModuleBasePath, UnknownExecutableIsDefaultAndAskedAgain) {
    FakePlatform fake;
    fake.Fail(FakeCall::ExecutablePath, 5, 1);
    const Platform platform = fake.Interfaces();
    char base[kLongPathSize];
    ModuleBasePath(platform.files, base, nullptr);
    EXPECT_STREQ(base, "default");
    ModuleBasePath(platform.files, base, nullptr);
    EXPECT_STREQ(base, "C:\\Tools\\morvane");
    EXPECT_EQ(fake.Calls(FakeCall::ExecutablePath), 2);
}

// A base path must leave room for ".log" and ".ini" in a path of the system's
// (260 bytes on Windows, 4096 on Linux): the longest is kept, a longer one is
// refused at every call, and the program then has no path of its own.
TEST(ModuleBasePath, RefusesABasePathWithoutRoomForAnExtension) {
    const size_t longest = static_cast<size_t>(SystemPathSize() - 5);
    // The longest base path less "run", with this system's separator.
    const std::string dir = "C:" + std::string(1, PathSeparator()) + std::string(longest - 7, 'd') + PathSeparator();
    struct Case {
        const char* name;
        std::string executable;
        std::map<std::string, std::string> entryNames;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the longest", dir + "run.exe", {}, dir + "run"},
        {"one more", dir + "runs", {}, "default"},
        {"the stored name makes it too long", dir + "R~1.EXE", {{dir + "R~1.EXE", "runner.exe"}}, "default"},
        {"the stored name still fits", dir + "R~1.EXE", {{dir + "R~1.EXE", "run.exe"}}, dir + "run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.executablePath = c.executable;
        fake.entryNames = c.entryNames;
        const Platform platform = fake.Interfaces();
        char base[kLongPathSize];
        uint32_t error = 99;
        EXPECT_EQ(ModuleBasePath(platform.files, base, &error), c.expected != "default");
        EXPECT_EQ(std::string(base), c.expected);
        EXPECT_EQ(fake.Calls(FakeCall::ExecutablePath), 1);
        EXPECT_EQ(error, c.expected != "default" ? 0u : NameTooLongErrorCode());
        ModuleBasePath(platform.files, base, nullptr);
        EXPECT_EQ(std::string(base), c.expected);
        EXPECT_EQ(fake.Calls(FakeCall::ExecutablePath), 2);
        DefaultLogPath(platform.files);
        EXPECT_EQ(std::string(SetLogPath(nullptr)), c.expected + ".log");
        ResetLogPath();
        char config[kLongPathSize];
        DefaultConfigPath(platform.files, config);
        EXPECT_EQ(std::string(config), c.expected + ".ini");
    }
}

// Linux paths are not held to 260 characters; Windows' are.
TEST(ModuleBasePath, APathLongerThan260) {
    FakePlatform fake;
    const std::string dir = "C:" + std::string(1, PathSeparator()) + std::string(300, 'p') + PathSeparator();
    fake.executablePath = dir + "run.exe";
    const Platform platform = fake.Interfaces();
    char base[kLongPathSize];
    uint32_t error = 0;
    if (SystemPathSize() > 400) {
        EXPECT_TRUE(ModuleBasePath(platform.files, base, &error));
        EXPECT_EQ(std::string(base), dir + "run");
    } else {
        EXPECT_FALSE(ModuleBasePath(platform.files, base, &error));
        EXPECT_STREQ(base, "default");
    }
}

TEST(ModuleBasePath, ExecutablePathTooLongForTheBuffer) {
    FakePlatform fake;
    fake.executablePath = "C:\\" + std::string(kLongPathSize, 'p') + "\\run.exe";
    const Platform platform = fake.Interfaces();
    char base[kLongPathSize];
    uint32_t error = 0;
    EXPECT_FALSE(ModuleBasePath(platform.files, base, &error));
    EXPECT_STREQ(base, "default");
    EXPECT_NE(error, 0u);
}

// Asked again while it fails, and known once it succeeds.
TEST(ModuleBasePath, KnownOnlyOnceThePathWasHad) {
    FakePlatform fake;
    fake.Fail(FakeCall::ExecutablePath, 5, 1);
    const Platform platform = fake.Interfaces();
    char base[kLongPathSize];
    uint32_t error = 0;
    EXPECT_FALSE(ModuleBasePath(platform.files, base, &error));
    EXPECT_EQ(error, 5u);
    EXPECT_TRUE(ModuleBasePath(platform.files, base, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_STREQ(base, "C:\\Tools\\morvane");
}

// The test program itself, on the real platform of each build.
TEST(ModuleBasePath, OfThisTestProgram) {
    char path[kLongPathSize];
    ModuleBasePath(SystemPlatform().files, path, nullptr);
    std::string base = path;
    const std::string name = "foundation_test";
    ASSERT_GE(base.size(), name.size() + 1);
    EXPECT_EQ(base.substr(base.size() - name.size()), name);
    char separator = base[base.size() - name.size() - 1];
    EXPECT_TRUE(separator == '/' || separator == '\\') << base;
    std::string lower = base;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find(".exe"), std::string::npos) << base;
}

// ---- Log file ----

TEST(LogPath, DefaultUntilSetAndAfterReset) {
    ResetLogPath();
    EXPECT_STREQ(SetLogPath(nullptr), "default.log");
    EXPECT_STREQ(SetLogPath("elsewhere.log"), "elsewhere.log");
    EXPECT_STREQ(SetLogPath(nullptr), "elsewhere.log");
    // A path that does not fit the buffer is refused.
    std::string tooLong(kLongPathSize, 'l');
    EXPECT_STREQ(SetLogPath(tooLong.c_str()), "elsewhere.log");
    ResetLogPath();
    EXPECT_STREQ(SetLogPath(nullptr), "default.log");
}

// The message buffer holds 511 characters and the terminator: a message of 512 or
// more is cut to its first 510 and a line feed.
TEST(LogMessage, CutsLongMessagesTo511Characters) {
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    const std::string fits = std::string(509, 'm') + "e\n";
    const std::string cut = std::string(510, 'm') + "\n";
    const std::vector<Case> cases = {
        {"511 characters fit", fits, fits},
        {"512 characters", std::string(510, 'm') + "e\n", cut},
        {"600 characters", std::string(598, 'm') + "e\n", cut},
        {"600 characters without a line feed", std::string(600, 'm'), cut},
    };
    const Platform platform = SystemPlatform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLog log;
        const char* message = LogMessage(platform, NoLogWatch(), "%s", c.text.c_str());
        EXPECT_EQ(std::string(message), c.logged);
        // The cut message still ends its line: the next one is not glued to it.
        LogMessage(platform, NoLogWatch(), "next\n");
        EXPECT_EQ(log.Text(), c.logged + "next\n");
    }
}

// A message too long for the log whose path comes before its reason loses the
// middle of the path (its longest text that a later conversion follows), so that
// the reason and the path's two ends stay; a message without such a text, or
// whose text is too short to lose enough, is cut at its end as before.
TEST(LogMessage, ATooLongMessageLosesTheMiddleOfItsPathAndKeepsItsReason) {
    const std::string path = "/opt/deep" + std::string(2200, 'd') + "/morvane.state";
    const std::string other = "/srv/" + std::string(300, 'o');
    const std::string reason = "File name too long";
    const Platform platform = SystemPlatform();
    struct Case {
        const char* name;
        std::function<std::string()> log;
        std::string begins;
        std::string ends;
        bool cutInside;
    };
    const std::vector<Case> cases = {
        {"a path and its reason",
         [&] { return std::string(LogMessage(platform, NoLogWatch(), "State file write error : file [%s] : [%s]\n", path.c_str(), reason.c_str())); },
         "State file write error : file [/opt/deepddd", "ddd/morvane.state] : [File name too long]\n", true},
        {"a path before two numbers",
         [&] { return std::string(LogMessage(platform, NoLogWatch(), "Schedule loaded : file [%s] unit [%d] tasks [%d]\n", path.c_str(), 60, 1024)); },
         "Schedule loaded : file [/opt/deepddd", "ddd/morvane.state] unit [60] tasks [1024]\n", true},
        {"the longer of two paths",
         [&] { return std::string(LogMessage(platform, NoLogWatch(), "Copy : [%s] to [%s] : [%s]\n", other.c_str(), path.c_str(), reason.c_str())); },
         "Copy : [" + other + "] to [/opt/deepddd", "ddd/morvane.state] : [File name too long]\n", true},
        {"the long text is the last conversion",
         [&] { return std::string(LogMessage(platform, NoLogWatch(), "Execute error : [%s] : [%s]\n", reason.c_str(), path.c_str())); },
         "Execute error : [File name too long] : [/opt/deepddd", "ddddd\n", false},
        {"the text before the long one is too short to lose enough",
         [&] { return std::string(LogMessage(platform, NoLogWatch(), "[%s] [%s]\n", "short", path.c_str())); }, "[short] [/opt/deepddd",
         "ddddd\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLog log;
        const std::string logged = c.log();
        EXPECT_EQ(logged.size(), static_cast<size_t>(kLogMessageSize - 1));
        EXPECT_EQ(logged.compare(0, c.begins.size(), c.begins), 0) << logged;
        ASSERT_GE(logged.size(), c.ends.size());
        EXPECT_EQ(logged.compare(logged.size() - c.ends.size(), c.ends.size(), c.ends), 0) << logged;
        // One cut mark where the path lost its middle, none otherwise.
        const size_t mark = logged.find("...");
        EXPECT_EQ(mark != std::string::npos, c.cutInside) << logged;
        EXPECT_EQ(mark, logged.rfind("...")) << logged;
        EXPECT_EQ(log.Text(), logged);
    }
}

TEST(LogMessage, AppendsMessagesBackToBack) {
    const Platform platform = SystemPlatform();
    ScopedLog log;
    WriteFile(log.Path(), "earlier\n");
    EXPECT_STREQ(LogMessage(platform, NoLogWatch(), "Execute error : file [%s] : [%s]\n", "backup.cmd", "Access is denied."),
                 "Execute error : file [backup.cmd] : [Access is denied.]\n");
    LogMessage(platform, NoLogWatch(), "Unit error : %d : [%s] %x\n", 0, "unit=0", 255u);
    EXPECT_EQ(log.Text(),
              "earlier\nExecute error : file [backup.cmd] : [Access is denied.]\nUnit error : 0 : [unit=0] ff\n");
}

TEST(LogMessage, EmptyMessageTouchesNoFile) {
    const Platform platform = SystemPlatform();
    ScopedLog log;
    EXPECT_STREQ(LogMessage(platform, NoLogWatch(), "%s", ""), "");
    EXPECT_FALSE(FileExists(log.Path()));
}

TEST(LogMessage, WithoutASetPathWritesBesideTheExecutable) {
    TempDir dir;
    FakePlatform fake;
    fake.executablePath = dir.File("morvane.exe");
    const Platform platform = fake.Interfaces();
    ResetLogPath();
    LogMessage(platform, NoLogWatch(), "first\n");
    LogMessage(platform, NoLogWatch(), "second\n");
    EXPECT_EQ(ReadTextFile(dir.File("morvane.log")), "first\nsecond\n");
    EXPECT_EQ(std::string(SetLogPath(nullptr)), dir.File("morvane.log"));
    ResetLogPath();
}

// The message is written nowhere else (not beside the executable), and is not kept for a later write.
TEST(LogMessage, UnopenableFileDropsTheMessage) {
    TempDir dir;
    FakePlatform fake;
    fake.executablePath = dir.File("morvane.exe");
    const Platform platform = fake.Interfaces();
    const std::string missing = dir.File("missing-directory").append(1, PathSeparator()).append("x.log");
    SetLogPath(missing.c_str());
    EXPECT_STREQ(LogMessage(platform, NoLogWatch(), "lost %d\n", 1), "lost 1\n");
    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FileExists(dir.File("morvane.log")));

    SetLogPath(dir.File("kept.log").c_str());
    LogMessage(platform, NoLogWatch(), "kept\n");
    EXPECT_EQ(ReadTextFile(dir.File("kept.log")), "kept\n");
    ResetLogPath();
}

// ---- Error texts ----

struct ErrorTextCase {
    const char* name;
    uint32_t code;
    const char* systemText;  // what the system gives; null: no text
    int size;
    std::string expectedSystem;
    std::string expectedLast;
};

TEST(ErrorText, SystemAndLastErrorTexts) {
    const std::vector<ErrorTextCase> cases = {
        {"CR LF", 2, "The system cannot find the file specified.\r\n", 256,
         "The system cannot find the file specified.", "The system cannot find the file specified. (0x2)"},
        {"no line break", 77, "Plain text", 256, "Plain text", "Plain text (0x4d)"},
        {"LF only", 78, "Unix text\n", 256, "Unix text", "Unix text (0x4e)"},
        {"several line breaks", 79, "Twice\r\n\r\n", 256, "Twice", "Twice (0x4f)"},
        {"lone CR", 80, "Carriage\r", 256, "Carriage", "Carriage (0x50)"},
        {"large code", 0x80070005u, "Access is denied.\r\n", 256, "Access is denied.",
         "Access is denied. (0x80070005)"},
        {"no text", 9999, nullptr, 256, "", ""},
        // "Access is denied.\r\n" is 19 characters: 33 bytes are needed.
        {"buffer one short", 5, "Access is denied.\r\n", 32, "Access is denied.", ""},
        {"buffer just large enough", 5, "Access is denied.\r\n", 33, "Access is denied.", "Access is denied. (0x5)"},
        {"buffer too small for the text", 5, "Access is denied.\r\n", 8, "", ""},
    };
    for (const ErrorTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.errorTexts.clear();
        if (c.systemText) fake.errorTexts[c.code] = c.systemText;
        const Platform platform = fake.Interfaces();

        std::vector<char> system(static_cast<size_t>(c.size), 'X');
        EXPECT_EQ(SystemErrorText(platform.errors, c.code, system.data(), c.size), system.data());
        EXPECT_EQ(std::string(system.data()), c.expectedSystem);

        std::vector<char> last(static_cast<size_t>(c.size), 'X');
        EXPECT_EQ(LastErrorText(platform.errors, c.code, last.data(), c.size), last.data());
        EXPECT_EQ(std::string(last.data()), c.expectedLast);
    }
}

// The real platform's texts: present, without line breaks, and carrying the code.
TEST(ErrorText, OfTheRealPlatform) {
    const uint32_t kFileNotFound = 2;
    const Platform platform = SystemPlatform();
    char system[1024];
    std::string text = SystemErrorText(platform.errors, kFileNotFound, system, sizeof system);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

    char last[256];
    std::string withCode = LastErrorText(platform.errors, kFileNotFound, last, sizeof last);
    EXPECT_EQ(withCode, text + " (0x2)");
}

// ---- Console ----

TEST(Console, EchoOnlyInConsoleModePrintAlways) {
    EXPECT_EQ(ConsoleStream(), stdout);
    {
        ScopedConsole console;
        ConsoleEcho("shown\n");
        ConsolePrint("Exec [%s]\n", "a.cmd");
        SetConsoleMode(false);
        ConsoleEcho("hidden\n");
        ConsolePrint("%d\n", 3);
        EXPECT_EQ(console.Text(), "shown\nExec [a.cmd]\n3\n");
    }
    EXPECT_FALSE(ConsoleMode());
    EXPECT_EQ(ConsoleStream(), stdout);
}


// ---- Message sinks ----

// A sink receives the very text the log would hold: cut, still ending its line,
// and masked; with the kind and line as sent. A message that formats to nothing
// reaches no sink.
TEST(ReportMessage, HandsTheSinkTheLoggedFormWithKindAndLine) {
    const struct {
        const char* name;
        std::string input;
        std::string text;
    } cases[] = {
        {"short", "Execute error : file [a] : [b]\n", "Execute error : file [a] : [b]\n"},
        {"511 characters fit", std::string(510, 'm') + "\n", std::string(510, 'm') + "\n"},
        {"512 characters are cut", std::string(511, 'm') + "\n", std::string(510, 'm') + "\n"},
        {"far too long", std::string(600, 'm'), std::string(510, 'm') + "\n"},
        {"control characters", "a\x1b[31mb\rc\td\x7f\x01\n", "a?[31mb?c\td??\n"},
    };
    const Platform platform = SystemPlatform();
    ScopedLog log;
    for (const auto& c : cases) {
        RecordingSink sink;
        ReportMessage(sink, MessageKind::kTable, 7, "%s", c.input.c_str());
        EXPECT_EQ(sink.messages, (std::vector<RecordedMessage>{{MessageKind::kTable, 7, c.text}})) << c.name;
        EXPECT_EQ(std::string(LogMessage(platform, NoLogWatch(), "%s", c.input.c_str())), c.text) << c.name;
    }
    RecordingSink sink;
    ReportMessage(sink, MessageKind::kReader, 0, "%s", "");
    EXPECT_TRUE(sink.messages.empty());
}

// The service's sink: every message to the log; in console mode each one to the
// console as well, except the reader's own.
TEST(LogSink, LogsEveryMessageAndEchoesAllButTheReadersInConsoleMode) {
    const struct {
        MessageKind kind;
        bool echoed;
    } cases[] = {
        {MessageKind::kReader, false},
        {MessageKind::kTable, true},
        {MessageKind::kTaskStart, true},
        {MessageKind::kOther, true},
        {MessageKind::kReaderWarning, false},
    };
    const Platform platform = SystemPlatform();
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        for (bool consoleMode : {true, false}) {
            ScopedLog log;
            ScopedConsole console;
            SetConsoleMode(consoleMode);
            LogSink sink(platform);
            ReportMessage(sink, c.kind, 3, "Ini perse error : %s\n", "#x\x01\n");
            const std::string text = "Ini perse error : #x?\n\n";
            EXPECT_EQ(log.Text(), text);
            EXPECT_EQ(console.Text(), consoleMode && c.echoed ? text : "");
        }
    }
}

// What only a check shows never reaches the log or the console.
TEST(LogSink, DropsWhatOnlyACheckShows) {
    const Platform platform = SystemPlatform();
    for (bool consoleMode : {true, false}) {
        ScopedLog log;
        ScopedConsole console;
        SetConsoleMode(consoleMode);
        LogSink sink(platform);
        ReportMessage(sink, MessageKind::kCheckWarning, 3, "warning : no key [%s] : its reference stays as written\n", "x");
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(console.Text(), "");
    }
}

// ---- Log file: readable lines, a bounded size ----

TEST(LogMessage, ControlCharactersShowAsQuestionMarks) {
    const Platform platform = SystemPlatform();
    ScopedLog log;
    // A parsed line carries its own line feed; ESC, CR and DEL come from the file.
    const char* shown = LogMessage(platform, NoLogWatch(), "Ini perse error : %s\n", "a\x1b[31mb\rc\td\x7f\x01\n");
    const std::string expected = "Ini perse error : a?[31mb?c\td??\n\n";
    EXPECT_EQ(std::string(shown), expected);  // what the console echoes
    EXPECT_EQ(log.Text(), expected);
}

// A failing call's code travels as a value, so a message logged between the failure
// and the report of its code cannot change it: the service runtime's tests show that
// a start-up failure keeps its code while the log fails too.
TEST(LogMessage, DropsTheMessageWhenTheLogDoesNotOpen) {
    ScopedLog log;
    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    const uint32_t kAccessDenied = 5;
    fake.Fail(FakeCall::OpenLogFile, kAccessDenied, 1);
    EXPECT_STREQ(LogMessage(platform, NoLogWatch(), "lost\n"), "lost\n");
    EXPECT_FALSE(FileExists(log.Path()));
    LogMessage(platform, NoLogWatch(), "kept\n");
    EXPECT_EQ(log.Text(), "kept\n");
    EXPECT_EQ(fake.Calls(FakeCall::OpenLogFile), 2);
}

// A message that fills the log to its limit of 4 MiB stays in it; the next one would
// pass the limit, so the log becomes the old log (replacing an older one) and a new
// log begins with that message. Every message is in one file, whole. The limit is
// written out here, not taken from the product, so that a change to it shows.
TEST(LogMessage, SwitchesToANewFileAtItsSize) {
    constexpr size_t kFourMiB = 4 * 1024 * 1024;
    const Platform platform = SystemPlatform();
    ScopedLog log;
    const std::string oldPath = log.Path() + ".1";
    WriteFile(oldPath, "oldest\n");
    const std::string earlier = std::string(kFourMiB - 6, 'x') + "\n";
    WriteFile(log.Path(), earlier);
    LogMessage(platform, NoLogWatch(), "fits\n");  // exactly to the limit
    EXPECT_TRUE(ReadTextFile(oldPath) == "oldest\n");
    LogMessage(platform, NoLogWatch(), "next\n");
    EXPECT_TRUE(ReadTextFile(oldPath) == earlier + "fits\n");  // not printed: 4 MiB
    EXPECT_EQ(log.Text(), "next\n");
}

TEST(LogMessage, AStreamTakesTheMessagesInsteadOfTheFile) {
    const Platform platform = SystemPlatform();
    ScopedLog log;
    TempDir dir;
    const std::string streamPath = dir.File("stream.txt");
    FILE* stream = std::fopen(streamPath.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    SetLogStream(stream);
    LogMessage(platform, NoLogWatch(), "to the %s\n", "stream");
    // Flushed at once: readable before the stream closes.
    EXPECT_EQ(ReadFile(streamPath), "to the stream\n");
    SetLogStream(nullptr);
    std::fclose(stream);
    EXPECT_FALSE(FileExists(log.Path()));
    LogMessage(platform, NoLogWatch(), "to the file\n");
    EXPECT_EQ(log.Text(), "to the file\n");
}

#if !defined(_WIN32)

// A file size limit makes the kernel write a message in part, as a full disk does.
// The next message ends that line first, unless a new log file has begun meanwhile.
TEST(LogFileOnLinux, AMessageAfterOneWrittenInPartBeginsOnALineOfItsOwn) {
    struct Case {
        const char* name;
        bool newFileBegins;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the same file goes on", false, "earlier\nExecu\nnext\n"},
        {"a new file begins", true, "next\n"},
    };
    const Platform platform = SystemPlatform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLog log;
        WriteFile(log.Path(), "earlier\n");
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 13;  // "earlier\n" and five characters more
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        LogMessage(platform, NoLogWatch(), "Execute error : file [a] : [b]\n");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        if (c.newFileBegins) {
            ASSERT_EQ(unlink(log.Path().c_str()), 0);
        }
        LogMessage(platform, NoLogWatch(), "next\n");
        EXPECT_EQ(log.Text(), c.expected);
    }
}

// The service may run as root: a symlink at the log's name is never followed, and a
// new log is readable by its owner's group only.
TEST(LogFileOnLinux, RefusesASymlinkAndCreatesTheLogMode0640) {
    const Platform platform = SystemPlatform();
    ScopedLog log;
    TempDir elsewhere;
    const std::string absent = elsewhere.File("absent");
    const std::string present = elsewhere.File("present");
    WriteFile(present, "keep\n");
    for (const std::string& target : {absent, present}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(symlink(target.c_str(), log.Path().c_str()), 0);
        LogMessage(platform, NoLogWatch(), "through the link\n");
        unlink(log.Path().c_str());
    }
    EXPECT_FALSE(FileExists(absent));
    EXPECT_EQ(ReadFile(present), "keep\n");

    mode_t savedMask = umask(0);
    LogMessage(platform, NoLogWatch(), "new\n");
    umask(savedMask);
    struct stat status;
    ASSERT_EQ(stat(log.Path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(log.Text(), "new\n");
}

#endif
// ---- Base path by each system's path rules ----

// By the POSIX rules only '/' separates: a backslash belongs to a name.
TEST(ModuleBasePath, PosixRulesSeparateAtSlashesOnly) {
    const std::vector<BasePathCase> cases = {
        {"dot in a directory name with a backslash", "/srv/we\\ird.d/morvane", {}, "/srv/we\\ird.d/morvane"},
        {"stored name after a backslash directory", "/srv/we\\ird/MORV~1", {{"/srv/we\\ird/MORV~1", "morvane"}},
         "/srv/we\\ird/morvane"},
        {"no slash: one name, cut at its last dot", "we\\ird.d\\morvane", {}, "we\\ird"},
    };
    ExpectBasePaths(cases, PathStyle::kPosix);
}

// The program at /srv/we\ird/ keeps its files there on Linux; Windows takes the
// backslash as the separator it is there.
TEST(ModuleBasePath, FollowsThisSystemsPathRules) {
    FakePlatform fake;
    fake.executablePath = "/srv/we\\ird/MORV~1.EXE";
    fake.entryNames[fake.executablePath] = "morvane.exe";
    const Platform platform = fake.Interfaces();
#if defined(_WIN32)
    const std::string expected = "/srv/we\\morvane";
#else
    const std::string expected = "/srv/we\\ird/morvane";
#endif
    char base[kLongPathSize];
    ModuleBasePath(platform.files, base, nullptr);
    EXPECT_EQ(std::string(base), expected);
    DefaultLogPath(platform.files);
    EXPECT_EQ(std::string(SetLogPath(nullptr)), expected + ".log");
    ResetLogPath();
}

// ---- ASCII helpers ----

// Only ASCII letters fold, whatever the locale: a byte from 0x80 up equals only itself.
TEST(Ascii, CaseFreeComparisonFoldsAsciiLettersOnly) {
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"install", "INSTALL", true},
        {"InStAlL", "iNsTaLl", true},
        {"", "", true},
        {"run", "runs", false},
        {"run", "", false},
        {"@[`{", "@[`{", true},
        {"@", "`", false},  // 0x40 and 0x60 lie beside the letters, yet are no case pair
        {"[", "{", false},
        {"\xe9", "\xc9", false},  // Latin-1 e and E with acute: not ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        EXPECT_EQ(EqualsIgnoringCase(c.left, c.right), c.equal);
        EXPECT_EQ(EqualsIgnoringCase(c.right, c.left), c.equal);
    }
}

TEST(Ascii, BlanksAndControlCharacters) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char c = static_cast<char>(byte);
        EXPECT_EQ(IsBlank(c), byte == ' ' || byte == '\t');
        EXPECT_EQ(IsControlCharacter(c), byte < 0x20 || byte == 0x7f);
        const bool lower = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(byte - 32) : c);
    }
}

}  // namespace

struct Sha256Case {
    std::string input;
    const char* hex;
};

// FIPS 180-4's examples, a block boundary, and input added in uneven pieces.
TEST(Sha256, DigestsOfKnownInputs) {
    const std::vector<Sha256Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Sha256Case& c : cases) {
        SCOPED_TRACE(c.input.size());
        for (size_t piece : {size_t{1000000}, size_t{7}}) {
            Sha256 hash;
            for (size_t at = 0; at < c.input.size(); at += piece) {
                hash.Add(c.input.data() + at, std::min(piece, c.input.size() - at));
            }
            char hex[kSha256HexSize];
            hash.FinishHex(hex);
            EXPECT_STREQ(hex, c.hex);
        }
    }
}

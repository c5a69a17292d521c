// The check word: small schedules and what `morvane check` prints for them, with
// its exit status. The fake platform answers which programs exist; the last tests
// probe real files through the system's own platform.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "check/check_task.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "support/fake_platform.h"
#include "support/relocated_file_system.h"
#include "support/run_main.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

const char kOldLog[] = "an earlier message\n";
constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kWrongWords = 2;

// The executable in a directory of its own, beside morvane.ini and a log that
// already holds a line; the log path is left to default to that file.
class CheckTest : public ::testing::Test {
protected:
    CheckTest() {
        fake_.executablePath = dir_.File("morvane.exe");
        ResetLogPath();
        WriteFile(LogPath(), kOldLog);
    }
    ~CheckTest() override { ResetLogPath(); }

    std::string Ini() const { return dir_.File("morvane.ini"); }
    std::string LogPath() const { return dir_.File("morvane.log"); }
    // The executable's directory with its separator, as resolved commands begin.
    std::string Dir() const { return dir_.Path() + PathSeparator(); }

    void AddProgram(const std::string& name, bool regularFile = true, bool executable = true) {
        fake_.programs[Dir() + name] = FakePlatform::Program{regularFile, executable};
    }

    // Runs "morvane check ARGS" as a new process would; output() is what it printed.
    int Check(std::vector<std::string> args, const std::string& word = "check") {
        SetConsoleMode(false);
        std::string before = console_.Text();
        std::vector<std::string> words = {fake_.executablePath, word};
        words.insert(words.end(), args.begin(), args.end());
        int status = RunMain(words);
        output_ = console_.Text().substr(before.size());
        return status;
    }
    const std::string& output() const { return output_; }

    // A check leaves the log as it found it, starts nothing and touches no service.
    void ExpectNoSideEffects() {
        EXPECT_EQ(ReadFile(LogPath()), kOldLog);
        EXPECT_TRUE(fake_.started.empty());
        EXPECT_EQ(fake_.Calls(FakeCall::StartProcess), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::OpenManager), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::StartDispatcher), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::RegisterControlHandler), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::InstallConsoleHandler), 0);
    }

    // One heading and the listing's first lines, as the check prints them.
    std::string Heading(const std::string& hosts) const { return "Checking [" + Ini() + "] as " + hosts + "\n"; }
    std::string Program(int number, const std::string& name, const char* exists = "yes",
                        const char* regular = "yes", const char* executable = "yes") const {
        return "#" + std::to_string(number) + " program [" + Dir() + name + "] exists [" + exists +
               "] regular file [" + regular + "] executable [" + executable + "]\n";
    }
    std::string Task(int number, const std::string& timing, const std::string& command) const {
        return "#" + std::to_string(number) + " " + timing + "\nocommand [" + Dir() + command + "]\n";
    }

    TempDir dir_;
    FakePlatform fake_;
    ScopedPlatform platform_{fake_};
    ScopedConsole console_;

private:
    std::string output_;
};

struct FileCase {
    const char* name;
    std::string ini;
    std::vector<std::string> args;
    int status;
    std::string output;
};

TEST_F(CheckTest, SmallFilesAndWhatTheCheckPrints) {
    AddProgram("tool.exe");
    AddProgram("my tool.exe");
    AddProgram("job.cmd");
    AddProgram("JOB.BAT");
    AddProgram("data.txt", true, false);
    AddProgram("folder", false, false);
    const std::string listing60 = "Unit is [60sec.]\nTask list\n";
    const std::vector<FileCase> cases = {
        {"clean",
         "unit=30\n+task=\"2,1,tool.exe -v\"\n+task=B,0,tool.exe\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + "Unit is [30sec.]\nTask list\n" +
             Task(1, "interval[2unit] start after[1unit]", "tool.exe -v") +
             Task(2, "exec once only. start after[0unit]", "tool.exe") + "\n" + Program(1, "tool.exe") +
             Program(2, "tool.exe") + "Errors [0] warnings [0]\n"},
        {"rejected entries of each kind",
         "unit=0\n#bogus\n+task=0,0,x\n+task=5\n+task=5,-1,x\n+task=5,3\n"
         "+task=1,0," + std::string(kPathSize, 'p') + "\n"
         "a=%%a%%\nb=%%a%%\n+task=1,0,tool.exe\n#endif\n",
         {},
         kErrors,
         Heading("host [TESTBOX]") + "Ini perse error : #bogus\n\n" + "Reference loop error : key [b] : [%%a%%]\n" +
             "Ini perse error : #endif\n\n" + "Unit time error : [0]sec : in command [0]\n" +
             "Interval time error : [0]unit : in command [0,0,x]\n" +
             "No delay time : in command [5]\n" + "Delay time error : [-60]unit : in command [5,-1,x]\n" +
             "No delay time or execute file : in command [5,3]\n" +
             "Command path too long : in command [1,0," + std::string(kPathSize, 'p') + "]\n" + listing60 +
             Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" + Program(1, "tool.exe") +
             "Errors [9] warnings [0]\n"},
        {"a missing, a non-executable and a directory program",
         "+task=1,0,missing.exe\n+task=1,0,data.txt\n+task=1,0,folder\n",
         {},
         kErrors,
         Heading("host [TESTBOX]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "missing.exe") +
             Task(2, "interval[1unit] start after[0unit]", "data.txt") +
             Task(3, "interval[1unit] start after[0unit]", "folder") + "\n" +
             Program(1, "missing.exe", "no", "no", "no") + Program(2, "data.txt", "yes", "yes", "no") +
             Program(3, "folder", "yes", "no", "no") + "Errors [3] warnings [0]\n"},
        {"command scripts only warn",
         "+task=\"1,0,job.cmd a b\"\n+task=1,0,JOB.BAT\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "job.cmd a b") +
             Task(2, "interval[1unit] start after[0unit]", "JOB.BAT") + "\n" + Program(1, "job.cmd") +
             "#1 warning : a .cmd or .bat command : the command interpreter parses its arguments\n" +
             Program(2, "JOB.BAT") +
             "#2 warning : a .cmd or .bat command : the command interpreter parses its arguments\n" +
             "Errors [0] warnings [2]\n"},
        {"a quoted program path with a blank is no warning",
         "+task=\"1,0,\\\"my tool.exe\\\" -x\"\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + listing60 + "#1 interval[1unit] start after[0unit]\nocommand [\"" + Dir() +
             "my tool.exe\" -x]\n" + "\n" + Program(1, "my tool.exe") + "Errors [0] warnings [0]\n"},
        {"a file with no tasks",
         "// nothing yet\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + listing60 + "\n" + "Errors [0] warnings [0]\n"},
        {"--as-host, cut and upper-cased like a computer's name",
         "#if defined(VERYLONGCOMPUTE)\n+task=1,0,tool.exe\n#endif\n",
         {"--as-host", "verylongcomputername"},
         kClean,
         Heading("host [VERYLONGCOMPUTE]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "tool.exe") +
             "\n" + Program(1, "tool.exe") + "Errors [0] warnings [0]\n"},
        {"--as-host replaces this computer's name",
         "#if defined(TESTBOX)\n+task=1,0,tool.exe\n#endif\n",
         {"--as-host", "OTHERBOX"},
         kClean,
         Heading("host [OTHERBOX]") + listing60 + "\n" + "Errors [0] warnings [0]\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Ini(), c.ini);
        std::vector<std::string> args = {Ini()};
        args.insert(args.end(), c.args.begin(), c.args.end());

        EXPECT_EQ(Check(args), c.status);

        EXPECT_EQ(output(), c.output);
        ExpectNoSideEffects();
    }
}

TEST_F(CheckTest, WithoutAFileTheServicesOwnFileIsChecked) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "+task=1,0,tool.exe\n");

    EXPECT_EQ(Check({}), kClean);

    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Unit is [60sec.]\nTask list\n" +
                            Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" + Program(1, "tool.exe") +
                            "Errors [0] warnings [0]\n");
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AFileThatCannotBeReadIsAnError) {
    std::string missing = dir_.File("absent.ini");

    EXPECT_EQ(Check({missing}), kErrors);

    EXPECT_EQ(output(), "Checking [" + missing + "] as host [TESTBOX]\nFile open error : " + missing + "\nErrors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

// Each message counts once, whatever its text holds: a name with a line feed in it is one error.
TEST_F(CheckTest, AMessageCountsOnceWhateverItsTextHolds) {
    std::string missing = dir_.File("two\nlines.ini");

    EXPECT_EQ(Check({missing}), kErrors);

    EXPECT_EQ(output(), "Checking [" + missing + "] as host [TESTBOX]\nFile open error : " + missing +
                            "\nErrors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

TEST_F(CheckTest, EveryFormOfTheWordChecks) {
    WriteFile(Ini(), "");
    for (const char* word : {"check", "-check", "/CHECK", "Check"}) {
        SCOPED_TRACE(word);

        EXPECT_EQ(Check({}, word), kClean);

        EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Unit is [60sec.]\nTask list\n\nErrors [0] warnings [0]\n");
    }
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AsHostWithTheRealNameMatchesAPlainCheck) {
    AddProgram("mine.exe");
    WriteFile(Ini(), "#if defined(TESTBOX)\n+task=1,0,mine.exe\n#else\n+task=1,0,theirs.exe\n#endif\n");

    EXPECT_EQ(Check({}), kClean);
    std::string plain = output();
    EXPECT_EQ(Check({"--as-host", "testbox"}), kClean);

    EXPECT_EQ(output(), plain);
    EXPECT_NE(plain.find("mine.exe]"), std::string::npos);
    EXPECT_EQ(Check({"--as-host", "elsewhere"}), kErrors);
    EXPECT_NE(output().find("theirs.exe]"), std::string::npos);
    ExpectNoSideEffects();
}

// Three hosts, an #else for every other computer, and #define'd names, one of them
// inside a branch that only BETA reads: ALPHA and GAMMA come out identical.
TEST_F(CheckTest, AllHostsReportsEachDistinctVariantOnceNamingItsHosts) {
    AddProgram("alpha.exe");
    AddProgram("beta.exe");
    AddProgram("init.exe");
    AddProgram("loud.exe");
    WriteFile(Ini(),
              "#define LOCAL\n"
              "#if defined(ALPHA)\n+task=1,0,alpha.exe\n"
              "#elif defined(beta)\n+task=2,0,beta.exe\n#define LOUD\n"
              "#elif defined(Gamma)\n+task=1,0,alpha.exe\n"
              "#else\n+task=3,0,other.exe\n#endif\n"
              "#if defined(LOCAL)\n+task=I,0,init.exe\n#endif\n"
              "#if defined(LOUD)\n+task=I,0,loud.exe\n#endif\n");
    const std::string listing = "Unit is [60sec.]\nTask list\n";
    const std::string init = Task(2, "exec once only. start after[0unit]", "init.exe");

    EXPECT_EQ(Check({Ini(), "--all-hosts"}), kErrors);

    EXPECT_EQ(output(),
              Heading("hosts [ALPHA] [GAMMA]") + listing + Task(1, "interval[1unit] start after[0unit]", "alpha.exe") +
                  init + "\n" + Program(1, "alpha.exe") + Program(2, "init.exe") + "Errors [0] warnings [0]\n" + "\n" +
                  Heading("host [BETA]") + listing + Task(1, "interval[2unit] start after[0unit]", "beta.exe") + init +
                  Task(3, "exec once only. start after[0unit]", "loud.exe") + "\n" + Program(1, "beta.exe") +
                  Program(2, "init.exe") + Program(3, "loud.exe") + "Errors [0] warnings [0]\n" + "\n" +
                  Heading("any other host") + listing + Task(1, "interval[3unit] start after[0unit]", "other.exe") +
                  init + "\n" + Program(1, "other.exe", "no", "no", "no") + Program(2, "init.exe") +
                  "Errors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AllHostsJoinsANamedHostWithEveryOtherComputerWhenTheyAgree) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "#if defined(ALPHA)\n+task=1,0,tool.exe\n#elif defined(BETA)\n#else\n+task=1,0,tool.exe\n#endif\n");

    EXPECT_EQ(Check({Ini(), "--all-hosts"}), kClean);

    std::string body = "Unit is [60sec.]\nTask list\n";
    EXPECT_EQ(output(), Heading("hosts [ALPHA] and any other host") + body +
                            Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" + Program(1, "tool.exe") +
                            "Errors [0] warnings [0]\n\n" + Heading("host [BETA]") + body + "\n" +
                            "Errors [0] warnings [0]\n");
    ExpectNoSideEffects();
}

struct WrongWordsCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(CheckTest, WrongWordsPrintWhyAndTheUsageLineAndExitWithTwo) {
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    const std::vector<WrongWordsCase> cases = {
        {{"--bogus"}, "check : unknown option [--bogus]\n"},
        {{"-x", "file.ini"}, "check : unknown option [-x]\n"},
        {{"--as-host"}, "check : --as-host needs a computer name\n"},
        {{"--as-host", ""}, "check : --as-host needs a computer name\n"},
        {{"--as-host", "--all-hosts"}, "check : --as-host needs a computer name\n"},
        {{"--all-hosts", "--as-host", "ALPHA"}, "check : --as-host and --all-hosts cannot be given together\n"},
        {{"--as-host", "ALPHA", "--all-hosts"}, "check : --as-host and --all-hosts cannot be given together\n"},
        {{"--all-hosts", "--all-hosts"}, "check : option [--all-hosts] given twice\n"},
        {{"--as-host", "A", "--as-host", "B"}, "check : option [--as-host] given twice\n"},
        {{"a.ini", "b.ini"}, "check : one file only : [b.ini] is one too many\n"},
    };
    for (const WrongWordsCase& c : cases) {
        SCOPED_TRACE(c.message);

        EXPECT_EQ(Check(c.args), kWrongWords);

        EXPECT_EQ(output(), c.message + kCheckUsageLine);
        EXPECT_EQ(fake_.Calls(FakeCall::ProbeProgram), 0);
    }
    ExpectNoSideEffects();
}

TEST_F(CheckTest, WithoutAScratchFileTheCheckFails) {
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    fake_.Fail(FakeCall::OpenScratchStream, 5);

    EXPECT_EQ(Check({Ini()}), kErrors);

    EXPECT_EQ(output(), "check : no scratch file : Access is denied. (0x5)\n");
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AProbeThatFailsReportsTheProgramAsNotThere) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    fake_.Fail(FakeCall::ProbeProgram, 5);

    EXPECT_EQ(Check({Ini()}), kErrors);

    EXPECT_NE(output().find(Program(1, "tool.exe", "no", "no", "no") + "Errors [1] warnings [0]\n"), std::string::npos);
    ExpectNoSideEffects();
}

#if defined(_WIN32)
// The system tries "C:\Program" before "C:\Program Files\Tool\tool.exe" for the unquoted path.
TEST_F(CheckTest, AnUnquotedProgramPathWithABlankWarns) {
    const std::string tool = "C:\\Program Files\\Tool\\tool.exe";
    fake_.programs[tool] = FakePlatform::Program{};
    WriteFile(Ini(), "+task=\"1,0," + tool + " /quiet\"\n+task=\"1,0,\\\"" + tool + "\\\" /quiet\"\n");

    EXPECT_EQ(Check({Ini()}), kClean);

    const std::string found = "] exists [yes] regular file [yes] executable [yes]\n";
    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Unit is [60sec.]\nTask list\n" +
                            "#1 interval[1unit] start after[0unit]\nocommand [" + tool + " /quiet]\n" +
                            "#2 interval[1unit] start after[0unit]\nocommand [\"" + tool + "\" /quiet]\n\n" +
                            "#1 program [" + tool + found +
                            "#1 warning : the program path holds a blank but is not quoted : the system tries each "
                            "shorter path first\n" +
                            "#2 program [" + tool + found + "Errors [0] warnings [1]\n");
}
#endif

// The program a start would run, by each system's rules; the fake says what exists.
struct ProgramCase {
    const char* name;
    std::string commandLine;
    PathStyle style;
    std::map<std::string, FakePlatform::Program> programs;
    std::string path;
    bool exists;
    bool quoted;
};

TEST(FindProgramTest, TheQuotedFirstWordOrTheFirstBlankDelimitedWord) {
    const FakePlatform::Program file{};
    const FakePlatform::Program directory{false, false};
    const std::string pf = "C:\\Program Files\\Tool\\tool.exe";
    const std::vector<ProgramCase> cases = {
        {"quoted", "\"" + pf + "\" /q", PathStyle::kWindows, {{pf, file}}, pf, true, true},
        {"quoted, no closing quote", "\"C:\\a b\\x.exe", PathStyle::kWindows, {}, "C:\\a b\\x.exe", false, true},
        {"empty quotes", "\"\" x", PathStyle::kWindows, {}, "", false, true},
        {"plain", "C:\\bin\\x.exe -v", PathStyle::kWindows, {{"C:\\bin\\x.exe", file}}, "C:\\bin\\x.exe", true, false},
        {"unquoted blank: the longer path", pf + " /q", PathStyle::kWindows, {{pf, file}}, pf, true, false},
        {"unquoted blank: the shorter file first", pf + " /q", PathStyle::kWindows,
         {{pf, file}, {"C:\\Program", file}}, "C:\\Program", true, false},
        {"unquoted blank: a directory is passed over", pf + " /q", PathStyle::kWindows,
         {{pf, file}, {"C:\\Program", directory}}, pf, true, false},
        {"unquoted blank: nothing there reports the first word", pf + " /q", PathStyle::kWindows, {},
         "C:\\Program", false, false},
        {"the whole line as the last try", "C:\\my tool", PathStyle::kWindows, {{"C:\\my tool", file}},
         "C:\\my tool", true, false},
        {"POSIX never looks past the first blank", "/opt/my tools/x -q", PathStyle::kPosix,
         {{"/opt/my tools/x", file}}, "/opt/my", false, false},
        {"POSIX quoted", "\"/opt/my tools/x\" -q", PathStyle::kPosix, {{"/opt/my tools/x", file}},
         "/opt/my tools/x", true, true},
        {"too long for a path", std::string(kPathSize + 10, 'x'), PathStyle::kPosix, {},
         std::string(kPathSize - 1, 'x'), false, false},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.programs = c.programs;
        ScopedPlatform scoped(fake);
        ProgramProbe probe;
        bool quoted = !c.quoted;

        FindProgram(c.commandLine.c_str(), c.style, &probe, &quoted);

        EXPECT_EQ(probe.path, c.path);
        EXPECT_EQ(probe.exists, c.exists);
        EXPECT_EQ(quoted, c.quoted);
    }
}

// The system's own probe on real files.
struct ProbeCase {
    const char* name;
    std::string path;
    std::string probed;
    bool exists;
    bool regularFile;
    bool executable;
};

TEST(ProgramProbeTest, RealFilesAsAStartWouldMeetThem) {
    TempDir dir;
    WriteFile(dir.File("data.txt"), "not a program\n");
    fs::create_directory(dir.File("folder"));
#if defined(_WIN32)
    // The system runs a name without an extension as name.exe; only real programs and command scripts run.
    char self[kPathSize];
    ASSERT_TRUE(SystemFileSystem().ExecutablePath(self, sizeof self, nullptr));
    fs::copy_file(self, dir.File("tool.exe"));
    WriteFile(dir.File("job.cmd"), "@echo off\r\n");
    WriteFile(dir.File("fake.exe"), "not a program\n");
    const std::vector<ProbeCase> cases = {
        {"a program", dir.File("tool.exe"), dir.File("tool.exe"), true, true, true},
        {"no extension", dir.File("tool"), dir.File("tool.exe"), true, true, true},
        {"a command script", dir.File("job.cmd"), dir.File("job.cmd"), true, true, true},
        {"not a program", dir.File("fake.exe"), dir.File("fake.exe"), true, true, false},
        {"a text file", dir.File("data.txt"), dir.File("data.txt"), true, true, false},
        {"a directory", dir.File("folder"), dir.File("folder.exe"), false, false, false},
        {"missing", dir.File("missing.exe"), dir.File("missing.exe"), false, false, false},
    };
#else
    WriteFile(dir.File("tool"), "#!/bin/sh\n");
    fs::permissions(dir.File("tool"), fs::perms::owner_all);
    fs::permissions(dir.File("data.txt"), fs::perms::owner_read | fs::perms::owner_write);
    // A start follows symbolic links, and /bin/sh is one on many systems.
    fs::create_symlink(dir.File("tool"), dir.File("link-to-tool"));
    const std::vector<ProbeCase> cases = {
        {"a program", dir.File("tool"), dir.File("tool"), true, true, true},
        {"a program through a symbolic link", dir.File("link-to-tool"), dir.File("link-to-tool"), true, true, true},
        {"a text file", dir.File("data.txt"), dir.File("data.txt"), true, true, false},
        {"a directory", dir.File("folder"), dir.File("folder"), true, false, false},
        {"missing", dir.File("missing"), dir.File("missing"), false, false, false},
    };
#endif
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProbe probe;

        ASSERT_TRUE(SystemProcessStarter().ProbeProgram(c.path.c_str(), &probe));

        EXPECT_EQ(probe.path, c.probed);
        EXPECT_EQ(probe.exists, c.exists);
        EXPECT_EQ(probe.regularFile, c.regularFile);
        EXPECT_EQ(probe.executable, c.executable);
    }
}

TEST(ProgramProbeTest, APathTooLongIsRefused) {
    std::string path(ProgramProbe::kPathSize, 'x');
    ProgramProbe probe;

    EXPECT_FALSE(SystemProcessStarter().ProbeProgram(path.c_str(), &probe));
    EXPECT_FALSE(probe.exists);
}

TEST(ScratchStreamTest, WhatIsWrittenReadsBack) {
    FILE* stream = SystemFileSystem().OpenScratchStream(nullptr);
    ASSERT_NE(stream, nullptr);
    std::fputs("line one\n", stream);
    std::rewind(stream);
    char line[32] = "";

    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);

    EXPECT_STREQ(line, "line one\n");
    std::fclose(stream);
}

// The real program's platform, relocated beside a schedule of its own: the real
// computer's name, real files, and the log beside the executable left alone.
TEST(CheckRealTest, ARealCheckAsThisComputerAndAsItsOwnName) {
    TempDir dir;
    RelocatedFileSystem platform(dir.File("morvane.exe"));
    ScopedFileSystem scoped(platform);
    ResetLogPath();
    char name[kComputerNameSize];
    ASSERT_TRUE(SystemFileSystem().ComputerName(name, sizeof name, nullptr));
    WriteFile(dir.File("morvane.ini"), std::string("#if defined(") + name + ")\n+task=1,0,here\n#else\n+task=1,0,there\n#endif\n");
    WriteFile(dir.File("here"), "x");
    ScopedConsole console;
    std::vector<std::string> outputs;
    for (std::vector<std::string> words : {std::vector<std::string>{"morvane", "check"},
                                           std::vector<std::string>{"morvane", "check", "--as-host", name}}) {
        std::string before = console.Text();
        EXPECT_EQ(RunMain(words), 1);

        outputs.push_back(console.Text().substr(before.size()));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0].rfind("Checking [" + dir.File("morvane.ini") + "] as host [" + name + "]\n", 0), 0u);
    EXPECT_NE(outputs[0].find("program [" + dir.File("here")), std::string::npos);
    EXPECT_FALSE(FileExists(dir.File("morvane.log")));
    ResetLogPath();
}

}  // namespace

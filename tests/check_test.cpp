// The check word: small schedules and what `morvane check` prints for them, with
// its exit status. The fake platform answers which programs exist; the last tests
// probe real files through the system's own platform.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "check/check_task.h"
#include "check/file_plan.h"
#include "foundation/number_array.h"
#include "support/allocation_faults.h"
#include "helpers/digests.h"
#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/command_script.h"
#include "foundation/computer_name.h"
#include "foundation/control_mask.h"
#include "platform/path_rules.h"
#include "platform/platform.h"
#include "scheduler/task_splay.h"
#include "support/fake_file_access.h"
#include "support/fake_platform.h"
#include "support/fake_text_encoding.h"
#include "support/relocated_file_system.h"
#include "support/run_main.h"
#include "support/test_files.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// The fixture writes this text to the log before each of its tests, and ExpectNoSideEffects
// compares the whole file with it, so a line added, a log emptied and a log removed all show as a
// difference.
const char kOldLog[] = "an earlier message\n";
// The exit statuses the tests expect: 0 when no error was counted, even if there were warnings; 1
// when there was an error or the check could not be done; 2 when the command line itself was
// wrong. Their numeric order matters to the test that takes the highest of several.
constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kWrongWords = 2;

// The executable in a directory of its own, beside morvane.ini and a log that
// already holds a line; the log path is left to default to that file.
class CheckTest : public ::testing::Test {
protected:
    // The log path is state of the whole process, so one that an earlier test resolved must be
    // dropped before the program asks for it here. The executable's path set on the fake is what
    // places the default log in dir_.
    CheckTest() {
        fake_.executablePath = dir_.File("morvane.exe");
        ResetLogPath();
        WriteFile(LogPath(), kOldLog);
    }
    // Drops the path again, so that a later test in the same process does not go on using a log in
    // this test's directory.
    ~CheckTest() override { ResetLogPath(); }

    std::string Ini() const { return dir_.File("morvane.ini"); }
    std::string LogPath() const { return dir_.File("morvane.log"); }
    // The executable's directory with its separator, as resolved commands begin.
    std::string Dir() const { return dir_.Path() + PathSeparator(); }

    // Registers the program under its full path, the form in which a relative command such as
    // tool.exe is looked up once it is resolved against the executable's directory. No file is
    // created: a name not registered here is a missing program to the check.
    void AddProgram(const std::string& name, bool regularFile = true, bool executable = true) {
        fake_.programs[Dir() + name] = FakePlatform::Program{regularFile, executable};
    }

    // Runs "morvane check ARGS" as a new process would, on the fake's platform;
    // output() is what it printed.
    int Check(std::vector<std::string> args, const std::string& word = "check") {
        return Check(platform_, std::move(args), word);
    }
    // The same on platform (the fake's with some interfaces replaced).
    int Check(const Platform& platform, std::vector<std::string> args, const std::string& word = "check") {
        // Console mode belongs to the process and an earlier run may have changed it, while a new
        // process starts with it off.
        SetConsoleMode(false);
        // The captured text keeps growing over the checks of one test, so its length before the
        // run marks where this run's own output begins.
        std::string before = console_.Text();
        // The words are laid out as a main function gets them: the executable's path, the word
        // under test, then its arguments.
        std::vector<std::string> words = {fake_.executablePath, word};
        words.insert(words.end(), args.begin(), args.end());
        int status = RunMain(platform, words);
        rawOutput_ = console_.Text().substr(before.size());
        // Both forms are kept: the raw text, and the text without digests, which lets tests write
        // plain headings. Each run replaces the results of the one before, so a test that needs
        // two outputs must copy the first.
        output_ = WithoutVariantDigests(rawOutput_, &digests_);
        return status;
    }
    // What the check printed, each heading's " variant [DIGEST]" taken out into digests().
    const std::string& output() const { return output_; }
    const std::string& rawOutput() const { return rawOutput_; }
    const std::vector<std::string>& digests() const { return digests_; }

    // Takes " variant [64 hexadecimal digits]" off the end of every heading line.
    static std::string WithoutVariantDigests(const std::string& text, std::vector<std::string>* digests) {
        // Group 1 is the heading to keep and group 2 the digest. The pattern must match the whole
        // line with exactly 64 lower-case digits, so a digest of another form stays in the text
        // and makes the comparison with the expected heading fail. It is static so that the regex
        // is built once and not for each check.
        static const std::regex heading("^(Checking \\[.*\\] as .*) variant \\[([0-9a-f]{64})\\]$");
        digests->clear();
        std::string out;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch match;
            if (std::regex_match(line, match, heading)) {
                // The digest must be taken before line is assigned: match refers into line, and
                // its groups are no longer valid once line has changed.
                digests->push_back(match[2]);
                line = match[1];
            }
            out += line + "\n";
        }
        // The loop ends each line with a line feed, the last one too. If the text had none at its
        // end, the extra one is taken off again: "a\nb" becomes "a\nb\n" in the loop and "a\nb"
        // here. An empty text stays empty.
        if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
        return out;
    }

    // A check leaves the log as it found it, starts nothing and touches no service.
    void ExpectNoSideEffects() {
        // Call this after the checks, since it compares the state they left behind. The log must
        // still hold just the line the constructor wrote, so even an error that the check reports
        // may reach the console but not the log.
        EXPECT_EQ(ReadFile(LogPath()), kOldLog);
        EXPECT_TRUE(fake_.started.empty());
        EXPECT_EQ(fake_.Calls(FakeCall::StartProcess), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::OpenManager), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::RunService), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::RegisterControlHandler), 0);
        EXPECT_EQ(fake_.Calls(FakeCall::InstallConsoleHandler), 0);
    }

    // One heading and the listing's first lines, as the check prints them.
    std::string Heading(const std::string& hosts) const { return "Checking [" + Ini() + "] as " + hosts + "\n"; }
    // Task number's program, on line of the file.
    std::string Program(int number, int line, const std::string& name, const char* exists = "yes",
                        const char* regular = "yes", const char* executable = "yes") const {
        return "line " + std::to_string(line) + ": #" + std::to_string(number) + " program [" + Dir() + name +
               "] exists [" + exists + "] regular file [" + regular + "] executable [" + executable + "]\n";
    }
    // A task takes two lines of the listing: number and timing, then the command with the
    // directory in front, as a relative command is shown once resolved. A command that is absolute
    // or begins with a quote does not fit this form, and the tests that need one write the lines
    // out.
    std::string Task(int number, const std::string& timing, const std::string& command) const {
        return "#" + std::to_string(number) + " " + timing + "\nocommand [" + Dir() + command + "]\n";
    }

    TempDir dir_;
    FakePlatform fake_;
    // Members are initialised in the order of their declaration, so this must stay below fake_,
    // whose interfaces it takes. Tests change fake_ afterwards and expect the next check to see
    // it: the interfaces refer to fake_ and hold no copy of its state.
    const Platform platform_ = fake_.Interfaces();
    ScopedConsole console_;
    ScopedUtf8Controls utf8Controls_;  // the program's entry says it

private:
    std::string output_;
    std::string rawOutput_;
    std::vector<std::string> digests_;
};

// A message as the log keeps it: cut to its limit, still ending with its line feed.
std::string AsLogged(const std::string& message) {
    // A message of kLogMessageSize - 1 characters passes whole, which leaves one place for a
    // terminating zero. One of kLogMessageSize characters is cut to its first kLogMessageSize - 2
    // and gets a new line feed, so it ends up kLogMessageSize - 1 long as well.
    if (message.size() < static_cast<size_t>(kLogMessageSize)) return message;
    return message.substr(0, kLogMessageSize - 2) + "\n";
}

// A relative command too long for the launcher is too long for a path first
// where paths are shorter than command lines (Windows).
std::string TooLong() {
    return SystemPathSize() < kCommandLineSize ? "Command path too long" : "Command line too long";
}

// One schedule and what the check must print for it. The args follow the file's path on the
// command line, and output is compared whole, with the digests already taken out.
struct FileCase {
    const char* name;
    std::string ini;
    std::vector<std::string> args;
    int status;
    std::string output;
};

// Compares status and text exactly, so the order of the parts is fixed here too: heading, messages
// about the file, unit and tasks, a blank line, then the programs' lines or the overlap policy,
// and last the counts.
TEST_F(CheckTest, SmallFilesAndWhatTheCheckPrints) {
    AddProgram("tool.exe");
    AddProgram("my tool.exe");
    AddProgram("job.cmd");
    AddProgram("JOB.BAT");
    // A regular file that may not be executed, and below it a directory. With missing.exe, which
    // is not registered, they give three separate reasons for a program error.
    AddProgram("data.txt", true, false);
    AddProgram("folder", false, false);
    // The listing's first lines when no valid unit is set: the unit is then 60 seconds. The file
    // with unit=0 ends up here as well, since the rejected entry leaves the default in force.
    const std::string listing60 = "Unit is [60sec.]\nTask list\n";
    const std::vector<FileCase> cases = {
        {"clean",
         "unit=30\n+task=\"2,1,tool.exe -v\"\n+task=B,0,tool.exe\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + "Unit is [30sec.]\nTask list\n" +
             Task(1, "interval[2unit] start after[1unit]", "tool.exe -v") +
             Task(2, "exec once only. start after[0unit]", "tool.exe") + "\n" + Program(1, 2, "tool.exe") +
             Program(2, 3, "tool.exe") + "Errors [0] warnings [0]\n"},
        {"rejected entries of each kind",
         "unit=0\n#bogus\n+task=0,0,x\n+task=5\n+task=5,-1,x\n+task=5,3\n"
         "+task=1,0," + std::string(kCommandLineSize, 'p') + "\n"
         "a=%%a%%\nb=%%a%%\n+task=1,0,tool.exe\n#endif\n",
         {},
         kErrors,
         Heading("host [TESTBOX]") + "line 2: Ini perse error : #bogus\n\n" +
             "line 8: warning : no key [a] : its reference stays as written\n" +
             "line 9: Reference loop error : key [b] : [%%a%%]\n" + "line 11: Ini perse error : #endif\n\n" +
             "line 1: Unit time error : [0]sec : in command [0]\n" +
             "line 3: Interval time error : [0]unit : in command [0,0,x]\n" +
             "line 4: No delay time : in command [5]\n" + "line 5: Delay time error : [-60]unit : in command [5,-1,x]\n" +
             "line 6: No delay time or execute file : in command [5,3]\n" + "line 7: " +
             AsLogged(TooLong() + " : in command [1,0," + std::string(kCommandLineSize, 'p') + "]\n") + listing60 +
             Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" + Program(1, 10, "tool.exe") +
             "Errors [9] warnings [1]\n"},
        {"a missing, a non-executable and a directory program",
         "+task=1,0,missing.exe\n+task=1,0,data.txt\n+task=1,0,folder\n",
         {},
         kErrors,
         Heading("host [TESTBOX]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "missing.exe") +
             Task(2, "interval[1unit] start after[0unit]", "data.txt") +
             Task(3, "interval[1unit] start after[0unit]", "folder") + "\n" +
             Program(1, 1, "missing.exe", "no", "no", "no") + Program(2, 2, "data.txt", "yes", "yes", "no") +
             Program(3, 3, "folder", "yes", "no", "no") + "Errors [3] warnings [0]\n"},
        {"command scripts only warn",
         "+task=\"1,0,job.cmd a b\"\n+task=1,0,JOB.BAT\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "job.cmd a b") +
             Task(2, "interval[1unit] start after[0unit]", "JOB.BAT") + "\n" + Program(1, 1, "job.cmd") +
             "line 1: #1 warning : a .cmd or .bat command : the command interpreter parses its arguments\n" +
             Program(2, 2, "JOB.BAT") +
             "line 2: #2 warning : a .cmd or .bat command : the command interpreter parses its arguments\n" +
             "Errors [0] warnings [2]\n"},
        {"a quoted program path with a blank is no warning",
         "+task=\"1,0,\\\"my tool.exe\\\" -x\"\n",
         {},
         kClean,
         Heading("host [TESTBOX]") + listing60 + "#1 interval[1unit] start after[0unit]\nocommand [\"" + Dir() +
             "my tool.exe\" -x]\n" + "\n" + Program(1, 1, "my tool.exe") + "Errors [0] warnings [0]\n"},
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
             "\n" + Program(1, 2, "tool.exe") + "Errors [0] warnings [0]\n"},
        {"--as-host, cut at its first dot as the system's own name is",
         "#if defined(WEB01)\n+task=1,0,tool.exe\n#endif\n",
         {"--as-host", "web01.example.com"},
         kClean,
         Heading("host [WEB01]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" +
             Program(1, 2, "tool.exe") + "Errors [0] warnings [0]\n"},
        {"--as-host replaces this computer's name",
         "#if defined(TESTBOX)\n+task=1,0,tool.exe\n#endif\n",
         {"--as-host", "OTHERBOX"},
         kClean,
         Heading("host [OTHERBOX]") + listing60 + "\n" + "Errors [0] warnings [0]\n"},
        {"--no-programs: the file alone", "+task=1,0,missing.exe\n+task=1,0,job.cmd\n", {"--no-programs"}, kClean,
         Heading("host [TESTBOX]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "missing.exe") +
             Task(2, "interval[1unit] start after[0unit]", "job.cmd") + "\n" + "Errors [0] warnings [0]\n"},
        {"overlap=skip: the policy after the listing", "overlap=skip\n+task=1,0,missing.exe\n", {"--no-programs"},
         kClean,
         Heading("host [TESTBOX]") + listing60 + Task(1, "interval[1unit] start after[0unit]", "missing.exe") + "\n" +
             "overlap [skip] : a periodic task whose previous start still runs is not started at its due time\n" +
             "Errors [0] warnings [0]\n"},
        {"overlap=allow said as given", "overlap=allow\n", {"--no-programs"}, kClean,
         Heading("host [TESTBOX]") + listing60 + "\n" +
             "overlap [allow] : a periodic task is started at its due time even while its previous start runs\n" +
             "Errors [0] warnings [0]\n"},
        {"overlap of another value: an error, and the default", "overlap=Skip\n", {"--no-programs"}, kErrors,
         Heading("host [TESTBOX]") + "line 1: Overlap policy error : in command [Skip]\n" + listing60 + "\n" +
             "overlap [allow] : a periodic task is started at its due time even while its previous start runs\n" +
             "Errors [1] warnings [0]\n"},
        {"--no-programs: the file's errors still count", "+task=5\n+task=1,0,missing.exe\n", {"--no-programs"},
         kErrors,
         Heading("host [TESTBOX]") + "line 1: No delay time : in command [5]\n" + listing60 +
             Task(1, "interval[1unit] start after[0unit]", "missing.exe") + "\n" + "Errors [1] warnings [0]\n"},
    };
    // Each case writes the same path anew, and the side effects are tested inside the loop so that
    // the trace names the case at fault.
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

// Each of the reader's errors and each warning, as the check prints it: after
// the line it is about, counted as an error or as a warning.
TEST_F(CheckTest, EveryErrorAndWarningAfterItsLine) {
    // tool.exe is the one program registered here, so a listed task that names another has a
    // program error besides its message. In the case of dropped text the command is just
    // C:\Program, which is not there: that error, and not the warning, makes the status 1.
    AddProgram("tool.exe");
    const std::string listing = "Unit is [60sec.]\nTask list\n";
    const std::string tool = Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n";
    struct Case {
        const char* name;
        std::string ini;
        int status;
        std::string messages;  // before the listing
        // Empty means that only the status and the beginning of the output are tested.
        std::string closing;
    };
    // The line too long shows how such a line is quoted: its leading blanks are dropped and 40
    // characters are kept before the three dots, here the 11 up to and including the opening quote
    // and 29 of the x's.
    const std::vector<Case> cases = {
        {"a condition that does not read", "// x\n#if defined(A) | defined(B)\n+task=1,0,other.exe\n#endif\n", kErrors,
         "line 2: Condition error : #if defined(A) | defined(B)\n"
         "line 3: warning : the task can never run : no host that --all-hosts knows reads it\n",
         "Errors [1] warnings [1]\n"},
        {"a file ending inside a level", "#ifdef A\n#endif\n#if 1\n", kErrors,
         "line 3: Condition not closed error : no #endif for the level opened at line 3\n", "Errors [1] warnings [0]\n"},
        {"a tab inside quotes", "\n\n+task=I,0,\"/bin/rm -rf /srv/\tkeep\"\n", kErrors,
         "line 3: Control character in quotes error : +task=I,0,\"/bin/rm -rf /srv/\tkeep\"\n",
         "Errors [1] warnings [0]\n"},
        {"a line too long", "\n   +task=I,0,\"" + std::string(1100, 'x') + "\"\n", kErrors,
         "line 2: Line too long error : +task=I,0,\"" + std::string(29, 'x') + "...\n", "Errors [1] warnings [0]\n"},
        {"text dropped after the value", "\n+task=30,0,C:\\Program Files\\Lab\\reset.exe\n", kErrors,
         "line 2: warning : the text after the value is dropped : [Files\\Lab\\reset.exe]\n", ""},
        {"a reference to no key", "+task=\"1,0,tool.exe %%nowhere%%\"\n", kClean,
         "line 1: warning : no key [nowhere] : its reference stays as written\n", ""},
        {"a task no host reads", "+task=1,0,tool.exe\n#if defined(A) && defined(B)\n+task=1,0,never.exe\n#endif\n",
         kClean, "line 3: warning : the task can never run : no host that --all-hosts knows reads it\n", ""},
        {"a task only one host reads is fine", "#ifdef A\n+task=1,0,other.exe\n#endif\n+task=1,0,tool.exe\n", kClean,
         "", ""},
        {"a task in #if 0", "#if 0\n+task=1,0,old.exe\n#endif\n+task=1,0,tool.exe\n", kClean,
         "line 2: warning : the task can never run : no host that --all-hosts knows reads it\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Ini(), c.ini);
        EXPECT_EQ(Check({Ini()}), c.status);
        // rfind with position 0 can match at the start alone, so this tests that the output begins
        // with the heading, the messages and the listing, with nothing between them. The tasks
        // that follow are left open.
        EXPECT_EQ(output().rfind(Heading("host [TESTBOX]") + c.messages + listing, 0), 0u) << output();
        if (!c.closing.empty()) {
            EXPECT_NE(output().find(c.closing), std::string::npos) << output();
        }
        ExpectNoSideEffects();
    }
    // Warnings alone leave the status at 0, and count.
    WriteFile(Ini(), "+task=\"1,0,tool.exe %%a%%\" x\n#if 0\n+task=1,0,old.exe\n#endif\n");
    EXPECT_EQ(Check({Ini()}), kClean);
    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "line 1: warning : the text after the value is dropped : [x]\n" +
                            "line 1: warning : no key [a] : its reference stays as written\n" +
                            "line 3: warning : the task can never run : no host that --all-hosts knows reads it\n" +
                            listing + Task(1, "interval[1unit] start after[0unit]", "tool.exe %%a%%") + "\n" +
                            Program(1, 1, "tool.exe") + "Errors [0] warnings [3]\n");
}

// A file refused whole says so once, about no line.
TEST_F(CheckTest, AFileRefusedWholeIsOneError) {
    // The length must be given, because a string built from the literal alone would end at the
    // zero byte. The 21 bytes are the 19 of the line with its line feed, the written zero and the
    // literal's own closing zero.
    WriteFile(Ini(), std::string("+task=1,0,tool.exe\n\0", 21));
    EXPECT_EQ(Check({Ini()}), kErrors);
    // A refused file has no schedule, so the listing is left out and the counts follow the message
    // directly.
    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Not a text file error : " + Ini() + "\nErrors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

// Where access lists rule, wide groups' write access is a warning; as root on
// POSIX, a file others may write is an error.
TEST_F(CheckTest, WhoMayWriteTheFile) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    FakeFileAccess access;
    // platform refers to access, which must outlive it: the lines below change access after this
    // one and expect the next check to judge by the new values.
    const Platform platform = Replaced(platform_, access);
    // Under access lists, wide write access to the directory costs a warning: the status stays 0,
    // and the listing and the programs still follow.
    access.model = AccessModel::kAccessLists;
    access.directory.othersMayWrite = true;
    EXPECT_EQ(Check(platform, {Ini()}), kClean);
    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "File access warning : " + Ini() +
                            " : Everyone, Users or Authenticated Users may write its directory\n" +
                            "Unit is [60sec.]\nTask list\n" + Task(1, "interval[1unit] start after[0unit]", "tool.exe") +
                            "\n" + Program(1, 1, "tool.exe") + "Errors [0] warnings [1]\n");
    // The owner is the superuser, so write access for others is the one fault of the file itself.
    // The directory still has othersMayWrite set from the first half, yet one error is expected,
    // about the file alone.
    access.model = AccessModel::kOwnerAndModes;
    access.file.ownerIsSuperuser = true;
    access.file.othersMayWrite = true;
    EXPECT_EQ(Check(platform, {Ini()}), kErrors);
    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "File access error : " + Ini() + " : others may write it\n" +
                            "Errors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

// A file named on the command line is judged as if it stood beside the
// executable: the executable's directory decides, and a draft's own directory
// that others may write is only warned of.
TEST_F(CheckTest, ADraftElsewhereIsJudgedAsIfBesideTheExecutable) {
    AddProgram("tool.exe");
    // dir_ is the executable's directory and drafts the one the draft lies in, so each can be
    // given rights of its own.
    TempDir drafts;
    const std::string draft = drafts.File("draft.ini");
    const std::string body = "+task=1,0,tool.exe\n";
    WriteFile(draft, body);
    WriteFile(Ini(), body);
    WriteAccess rootOnly;
    rootOnly.ownerIsSuperuser = true;
    rootOnly.groupIsSuperuser = true;
    // Differs from rootOnly in one flag, so a changed verdict comes from write access for others
    // and from nothing else.
    WriteAccess open = rootOnly;
    open.othersMayWrite = true;
    const AccessModel modes = AccessModel::kOwnerAndModes;
    const AccessModel lists = AccessModel::kAccessLists;
    const std::string wide = "Everyone, Users or Authenticated Users may write ";
    struct Case {
        const char* name;
        AccessModel model;
        std::string file;
        // These rights can refuse the file. Those of the draft's own directory, below, can at most
        // add a warning.
        WriteAccess executableDirectory;
        WriteAccess draftDirectory;
        int status;
        std::string message;  // before the listing; for a refusal, all there is
    };
    // With owner and modes, an open executable directory refuses the file wherever it lies; with
    // access lists the same finding is a warning and the listing goes on. When both directories
    // are open, the refusal stands alone and the draft's directory is not mentioned.
    const std::vector<Case> cases = {
        {"a draft in a directory anyone may write", modes, draft, rootOnly, open, kClean,
         "File access warning : " + draft + " : others may write the directory it lies in now\n"},
        {"a draft in a directory of root's", modes, draft, rootOnly, rootOnly, kClean, ""},
        {"the executable's directory open to others still refuses", modes, draft, open, rootOnly, kErrors,
         "File access error : " + draft + " : others may write its directory\n"},
        {"both open: the refusal alone", modes, draft, open, open, kErrors,
         "File access error : " + draft + " : others may write its directory\n"},
        {"the file beside the executable, its directory open", modes, Ini(), open, rootOnly, kErrors,
         "File access error : " + Ini() + " : others may write its directory\n"},
        {"lists: a draft in a directory wide groups may write", lists, draft, rootOnly, open, kClean,
         "File access warning : " + draft + " : " + wide + "the directory it lies in now\n"},
        {"lists: the executable's directory open", lists, draft, open, rootOnly, kClean,
         "File access warning : " + draft + " : " + wide + "its directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileAccess access;
        const Platform platform = Replaced(platform_, access);
        access.model = c.model;
        // The file itself belongs to root and is closed to others in each case, so what is
        // reported comes from a directory.
        access.file = rootOnly;
        access.directories[dir_.Path()] = c.executableDirectory;
        access.directories[drafts.Path()] = c.draftDirectory;
        const std::string heading = "Checking [" + c.file + "] as host [TESTBOX]\n";
        const std::string warnings = c.message.empty() ? "0" : "1";

        EXPECT_EQ(Check(platform, {c.file}), c.status);

        // A refusal ends the output after its message. Otherwise the schedule is listed and its
        // one program probed, and the counts must include the access warning if the case expects
        // one.
        if (c.status == kErrors) {
            EXPECT_EQ(output(), heading + c.message + "Errors [1] warnings [0]\n");
        } else {
            EXPECT_EQ(output(), heading + c.message + "Unit is [60sec.]\nTask list\n" +
                                    Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" +
                                    Program(1, 1, "tool.exe") + "Errors [0] warnings [" + warnings + "]\n");
        }
    }
    ExpectNoSideEffects();
}

// With no argument the check takes morvane.ini beside the executable, the path that Ini() builds,
// and names it in the heading as if it had been given.
TEST_F(CheckTest, WithoutAFileTheServicesOwnFileIsChecked) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "+task=1,0,tool.exe\n");

    EXPECT_EQ(Check({}), kClean);

    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Unit is [60sec.]\nTask list\n" +
                            Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" + Program(1, 1, "tool.exe") +
                            "Errors [0] warnings [0]\n");
    ExpectNoSideEffects();
}

TEST_F(CheckTest, WithoutAFileAndWithoutItsOwnPathNothingIsRead) {
    // Without the executable's path there is no directory in which to look for the schedule. This
    // file in the current directory shows that no name is tried there instead: the count of files
    // opened must stay 0.
    WriteFile("default.ini", "+task=I,0,relative\n");
    fake_.Fail(FakeCall::ExecutablePath, 5);
    EXPECT_EQ(Check({}), kErrors);
    std::remove("default.ini");
    EXPECT_EQ(output(), "check : the program's own path cannot be had : [Access is denied. (0x5)]\n");
    EXPECT_EQ(fake_.Calls(FakeCall::OpenReadFile), 0);
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AFileThatCannotBeReadIsAnError) {
    // A file that cannot be opened still gets its heading and its counts, with one error and no
    // listing.
    std::string missing = dir_.File("absent.ini");

    EXPECT_EQ(Check({missing}), kErrors);

    EXPECT_EQ(output(), "Checking [" + missing + "] as host [TESTBOX]\nFile open error : " + missing + "\nErrors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

// Each message counts once, whatever its text holds: a name with a line feed in it is one error.
TEST_F(CheckTest, AMessageCountsOnceWhateverItsTextHolds) {
    // The name spreads the message over two lines, so counting line feeds would give two errors
    // instead of one. The line feed is also printed as it is, unlike the control characters that
    // are shown as a question mark.
    std::string missing = dir_.File("two\nlines.ini");

    EXPECT_EQ(Check({missing}), kErrors);

    EXPECT_EQ(output(), "Checking [" + missing + "] as host [TESTBOX]\nFile open error : " + missing +
                            "\nErrors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

// Text from the file or the command line reaches the terminal as the log shows it:
// a control character, DEL and, where texts are UTF-8, a C1 control character such
// as U+009B (which a terminal takes for the start of a control sequence) show as
// '?'; under another code page the C1 bytes are letters and stay.
TEST_F(CheckTest, ListingAndCheckLinesShowControlCharactersAsTheLogDoes) {
    // U+009B as its two UTF-8 bytes. It is a string of its own because a hexadecimal escape takes
    // in all hexadecimal digits that follow: written in one literal, the 2 of "2J" would become
    // part of the escape.
    const std::string csi = "\xC2\x9B";
    // Registered with the raw characters, while the expected output shows a question mark. That
    // the program is reported as existing proves that the lookup gets the real name and the
    // replacement is for display alone.
    AddProgram("tool\x7F.exe");
    AddProgram("x" + csi + "2J.exe");
    AddProgram("tool.exe");
    const std::string listing = "Unit is [60sec.]\nTask list\n";
    const std::string found = "] exists [yes] regular file [yes] executable [yes]\n";
    struct Case {
        const char* name;
        bool utf8;
        std::string ini;
        std::string output;
    };
    // U+009B is one character in two bytes, so under UTF-8 it becomes one question mark and not
    // two. With utf8 false both bytes reach the output as they came.
    const std::vector<Case> cases = {
        {"DEL in a command", true, "+task=1,0,tool\x7F.exe\n",
         Heading("host [TESTBOX]") + listing + Task(1, "interval[1unit] start after[0unit]", "tool?.exe") + "\n" +
             "line 1: #1 program [" + Dir() + "tool?.exe" + found + "Errors [0] warnings [0]\n"},
        {"U+009B in a command", true, "+task=1,0,x" + csi + "2J.exe\n",
         Heading("host [TESTBOX]") + listing + Task(1, "interval[1unit] start after[0unit]", "x?2J.exe") + "\n" +
             "line 1: #1 program [" + Dir() + "x?2J.exe" + found + "Errors [0] warnings [0]\n"},
        {"U+009B under another code page", false, "+task=1,0,x" + csi + "2J.exe\n",
         Heading("host [TESTBOX]") + listing + Task(1, "interval[1unit] start after[0unit]", "x" + csi + "2J.exe") +
             "\n" + "line 1: #1 program [" + Dir() + "x" + csi + "2J.exe" + found + "Errors [0] warnings [0]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextsOfCodePage encoding(c.utf8);
        WriteFile(Ini(), c.ini);
        EXPECT_EQ(Check(Replaced(platform_, encoding), {Ini()}), kClean);
        EXPECT_EQ(output(), c.output);
    }

    TextsOfCodePage utf8(true);
    const Platform platform = Replaced(platform_, utf8);
    // A host that a condition names, in the heading.
    WriteFile(Ini(), "#ifdef WEB" + csi + "\n+task=1,0,tool.exe\n#endif\n");
    // The name in the condition becomes a host and is shown in a heading, so its control character
    // must be replaced there too. Computers of other names read no task, which gives the second
    // variant with its empty listing.
    EXPECT_EQ(Check(platform, {Ini(), "--all-hosts", "--no-programs"}), kClean);
    EXPECT_EQ(output(), Heading("host [WEB?]") + listing + Task(1, "interval[1unit] start after[0unit]", "tool.exe") +
                            "\nErrors [0] warnings [0]\n\n" + Heading("any other host") + listing +
                            "\nErrors [0] warnings [0]\n");
    // The file's name, in the heading and in the message.
    const std::string escape = dir_.File("absent\x1B[2J.ini");
    const std::string shown = dir_.File("absent?[2J.ini");
    // The escape character is replaced in the heading and in the message alike; the "[2J" behind
    // it is ordinary text and stays.
    EXPECT_EQ(Check(platform, {escape}), kErrors);
    EXPECT_EQ(output(), "Checking [" + shown + "] as host [TESTBOX]\nFile open error : " + shown +
                            "\nErrors [1] warnings [0]\n");
    // A wrong word.
    EXPECT_EQ(Check(platform, {"--bogus\x1B[2J" + csi}), kWrongWords);
    EXPECT_EQ(output(), "check : unknown option [--bogus?[2J?]\n" + std::string(kCheckUsageLine));
    ExpectNoSideEffects();
}

TEST_F(CheckTest, EveryFormOfTheWordChecks) {
    WriteFile(Ini(), "");
    // The word counts in upper and lower case and with a dash or a slash in front. The file is
    // empty, so the listing has no task and the output is the same for all four forms.
    for (const char* word : {"check", "-check", "/CHECK", "Check"}) {
        SCOPED_TRACE(word);

        EXPECT_EQ(Check({}, word), kClean);

        EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Unit is [60sec.]\nTask list\n\nErrors [0] warnings [0]\n");
    }
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AsHostWithTheRealNameMatchesAPlainCheck) {
    // Only the program of TESTBOX's branch is registered. A check that reads the other branch
    // meets the missing theirs.exe, which is what the last run, as another host, does on purpose:
    // its status is 1.
    AddProgram("mine.exe");
    WriteFile(Ini(), "#if defined(TESTBOX)\n+task=1,0,mine.exe\n#else\n+task=1,0,theirs.exe\n#endif\n");

    EXPECT_EQ(Check({}), kClean);
    // A copy, because the next check replaces output(). That check gives the name in lower case
    // and must still take the same branch and print the same heading.
    std::string plain = output();
    EXPECT_EQ(Check({"--as-host", "testbox"}), kClean);

    EXPECT_EQ(output(), plain);
    EXPECT_NE(plain.find("mine.exe]"), std::string::npos);
    EXPECT_EQ(Check({"--as-host", "elsewhere"}), kErrors);
    EXPECT_NE(output().find("theirs.exe]"), std::string::npos);
    ExpectNoSideEffects();
}

// Three hosts, an #else for every other computer, and #define'd names, one of them
// inside a branch that only BETA reads. ALPHA and GAMMA have the same tasks, but
// from lines of their own: the lines the check names tell them apart.
TEST_F(CheckTest, AllHostsReportsEachDistinctVariantOnceNamingItsHosts) {
    // other.exe, which the #else branch names, is not registered. So the variant of any other host
    // has an error, and one such variant is enough to make the status of the whole run 1.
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

    // Used for ALPHA and for GAMMA: their listings are equal, and only the line of the first
    // program, 3 or 8, keeps them apart as two variants.
    const std::string alpha = listing + Task(1, "interval[1unit] start after[0unit]", "alpha.exe") + init + "\n";
    // The variants follow the order in which the file first tests the names, shown in upper case,
    // with any other host last and a blank line between two variants.
    EXPECT_EQ(output(),
              Heading("host [ALPHA]") + alpha + Program(1, 3, "alpha.exe") + Program(2, 13, "init.exe") +
                  "Errors [0] warnings [0]\n" + "\n" +
                  Heading("host [BETA]") + listing + Task(1, "interval[2unit] start after[0unit]", "beta.exe") + init +
                  Task(3, "exec once only. start after[0unit]", "loud.exe") + "\n" + Program(1, 5, "beta.exe") +
                  Program(2, 13, "init.exe") + Program(3, 16, "loud.exe") + "Errors [0] warnings [0]\n" + "\n" +
                  Heading("host [GAMMA]") + alpha + Program(1, 8, "alpha.exe") + Program(2, 13, "init.exe") +
                  "Errors [0] warnings [0]\n" + "\n" +
                  Heading("any other host") + listing + Task(1, "interval[3unit] start after[0unit]", "other.exe") +
                  init + "\n" + Program(1, 10, "other.exe", "no", "no", "no") + Program(2, 13, "init.exe") +
                  "Errors [1] warnings [0]\n");
    ExpectNoSideEffects();
}

// --all-hosts ends each heading with the digest of what its hosts run: hosts that take
// the same tasks from other lines of the file (their bodies differ in line numbers)
// have the same digest; a check as one host shows none.
TEST_F(CheckTest, AllHostsShowsEachVariantsDigestBesideItsHosts) {
    AddProgram("job.exe");
    AddProgram("init.exe");
    WriteFile(Ini(),
              "unit=30\n#ifdef ALPHA\n+task=2,0,job.exe\n#elif defined(GAMMA)\n\n+task=2,0,job.exe\n"
              "#elif defined(BETA)\n+task=4,1,job.exe\n#endif\n+task=I,0,init.exe\n");
    EXPECT_EQ(Check({Ini(), "--all-hosts"}), kClean);
    // A task's row holds its kind, interval, delay and resolved command. For the once-only task
    // both times are 0.
    const std::vector<std::vector<std::string>> init = {{"I", "0", "0", Dir() + "init.exe"}};
    // Interval and delay go into the digest as seconds and not as units: with unit=30 the entry
    // 2,0 becomes 60 and 0, and BETA's 4,1 becomes 120 and 30. The once-only task comes second, as
    // in the file.
    auto withJob = [&](const char* interval, const char* delay) {
        std::vector<std::vector<std::string>> tasks = {{"P", interval, delay, Dir() + "job.exe"}};
        tasks.insert(tasks.end(), init.begin(), init.end());
        return VariantDigestOf(30, tasks);
    };
    const std::vector<std::string> expected = {withJob("60", "0"), withJob("60", "0"), withJob("120", "30"),
                                               VariantDigestOf(30, init)};
    EXPECT_EQ(digests(), expected) << rawOutput();
    EXPECT_NE(rawOutput().find("Checking [" + Ini() + "] as host [GAMMA] variant [" + expected[1] + "]\n"),
              std::string::npos)
        << rawOutput();

    EXPECT_EQ(Check({Ini(), "--as-host", "ALPHA", "--no-programs"}), kClean);
    EXPECT_TRUE(digests().empty()) << rawOutput();
    // Nothing was taken out of the heading, so the raw and the trimmed text must be the same.
    EXPECT_EQ(rawOutput(), output());
}

// Every name a condition tests is a host, the second of an || and the names of
// #ifdef and #ifndef included.
TEST_F(CheckTest, AllHostsKnowsEveryNameOfEveryCondition) {
    AddProgram("web.exe");
    AddProgram("db.exe");
    WriteFile(Ini(),
              "#if defined(WEB02) || defined(WEB03)\n+task=1,0,web.exe\n#endif\n"
              "#ifdef DB01\n+task=1,0,db.exe\n#endif\n#ifndef DB01\n#endif\n");
    const std::string listing = "Unit is [60sec.]\nTask list\n";

    EXPECT_EQ(Check({Ini(), "--all-hosts"}), kClean);

    EXPECT_EQ(output(), Heading("hosts [WEB02] [WEB03]") + listing +
                            Task(1, "interval[1unit] start after[0unit]", "web.exe") + "\n" + Program(1, 2, "web.exe") +
                            "Errors [0] warnings [0]\n" + "\n" + Heading("host [DB01]") + listing +
                            Task(1, "interval[1unit] start after[0unit]", "db.exe") + "\n" + Program(1, 5, "db.exe") +
                            "Errors [0] warnings [0]\n" + "\n" + Heading("any other host") + listing + "\n" +
                            "Errors [0] warnings [0]\n");
}

TEST_F(CheckTest, AllHostsJoinsANamedHostWithEveryOtherComputerWhenTheyAgree) {
    AddProgram("tool.exe");
    // ALPHA meets the first half, and a computer of an untested name meets the second, not being
    // BETA. BETA fails both and has no task, so two variants remain.
    WriteFile(Ini(), "#if defined(ALPHA) || !defined(BETA)\n+task=1,0,tool.exe\n#endif\n");

    EXPECT_EQ(Check({Ini(), "--all-hosts"}), kClean);

    std::string body = "Unit is [60sec.]\nTask list\n";
    EXPECT_EQ(output(), Heading("hosts [ALPHA] and any other host") + body +
                            Task(1, "interval[1unit] start after[0unit]", "tool.exe") + "\n" + Program(1, 2, "tool.exe") +
                            "Errors [0] warnings [0]\n\n" + Heading("host [BETA]") + body + "\n" +
                            "Errors [0] warnings [0]\n");
    ExpectNoSideEffects();
}

// With a splay every host is a variant of its own, each task listed with that host's
// offset; any other computer gets the range. A splay longer than an interval warns.
TEST_F(CheckTest, EachHostIsShownWithItsOwnOffsets) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "unit=1\nsplay=100000\n#if defined(ALPHA) || defined(BETA)\n+task=60,0,tool.exe\n#endif\n"
                     "+task=B,0,tool.exe\n");
    const std::string command = Dir() + "tool.exe";
    // The text expected for one computer. Null stands for any other host, which reads just the
    // once-only task, as number 1 instead of 2. An offset needs a computer's name, so this variant
    // shows the range instead: 0 to 99999 for a splay of 100000.
    auto body = [&](const char* computer) {
        std::string periodic = " splay[0-99999sec.]";
        std::string boot = periodic;
        if (computer) {
            // The expected offset comes from the program's own SplayOffset, given the computer's
            // name, the task's kind, interval and delay, and its resolved command. So this tests
            // that the check passes the right values and prints the result, not how the number is
            // formed.
            periodic = " splay[" +
                       std::to_string(SplayOffset(computer, {TaskKind::kPeriodic, 60, 0, command.c_str()}, 100000)) +
                       "sec.]";
            boot = " splay[" +
                   std::to_string(SplayOffset(computer, {TaskKind::kBoot, 0, 0, command.c_str()}, 100000)) + "sec.]";
        }
        // Only the named hosts read the periodic task that the splay is longer than.
        std::string text = computer ? "line 2: warning : the splay [100000]sec is longer than the shortest interval "
                                      "[60]sec : a first start may wait longer than its interval\n"
                                    : "";
        text += "Unit is [1sec.]\nTask list\n";
        if (computer) text += Task(1, "interval[60unit] start after[0unit]" + periodic, "tool.exe");
        text += Task(computer ? 2 : 1, "exec once only. start after[0unit]" + boot, "tool.exe") + "\n";
        if (computer) text += Program(1, 4, "tool.exe");
        return text + Program(computer ? 2 : 1, 6, "tool.exe") + "Errors [0] warnings [" + (computer ? "1" : "0") +
               "]\n";
    };

    EXPECT_EQ(Check({Ini(), "--all-hosts"}), kClean);
    EXPECT_EQ(output(), Heading("host [ALPHA]") + body("ALPHA") + "\n" + Heading("host [BETA]") + body("BETA") +
                            "\n" + Heading("any other host") + body(nullptr));

    // The name is cut to BETA before the offsets are computed, so they must equal those listed for
    // BETA above and not depend on the rest of the name.
    EXPECT_EQ(Check({Ini(), "--as-host", "beta.example.org"}), kClean);
    EXPECT_EQ(output(), Heading("host [BETA]") + body("BETA"));
    ExpectNoSideEffects();
}

// The variants --all-hosts printed: the hosts of each heading, and the lines under it.
struct PrintedVariant {
    std::vector<std::string> hosts;  // "" for any other host
    std::string body;
};

// Expects output() and not rawOutput(): a digest in brackets would be taken for a host's name. It
// goes from heading to heading and stops at the end or where no heading stands, so a text it
// cannot split gives too few variants.
std::vector<PrintedVariant> SplitVariants(const std::string& output, const std::string& file) {
    const std::string start = "Checking [" + file + "] as ";
    std::vector<PrintedVariant> variants;
    size_t at = 0;
    while (at < output.size() && output.compare(at, start.size(), start) == 0) {
        const size_t headingEnd = output.find('\n', at);
        std::string hosts = output.substr(at + start.size(), headingEnd - at - start.size());
        // The search starts on the line feed that ends the heading, so a heading that follows at
        // once would be found too.
        size_t next = output.find("\n" + start, headingEnd);
        // Without a further heading the body runs to the end of the text; otherwise next moves
        // past the line feed found, to the heading's first character. With this heading's end at
        // 10 and the next heading at 50, the body is characters 11 to 48, and 49 is the line feed
        // of the blank line.
        next = next == std::string::npos ? output.size() : next + 1;
        PrintedVariant variant;
        // The blank line between two variants belongs to neither.
        variant.body = output.substr(headingEnd + 1, next - headingEnd - 1 - (next < output.size() ? 1 : 0));
        const std::string other = "any other host";
        // A heading may name hosts and still end this way, as in "hosts [ALPHA] and any other
        // host"; such a variant gets the empty name and ALPHA as well.
        if (hosts.size() >= other.size() && hosts.compare(hosts.size() - other.size(), other.size(), other) == 0) {
            variant.hosts.push_back("");
        }
        // Each pair of brackets holds one name; the loop takes what stands between them until no
        // opening bracket is left.
        for (size_t open = hosts.find('['); open != std::string::npos; open = hosts.find('[', open + 1)) {
            variant.hosts.push_back(hosts.substr(open + 1, hosts.find(']', open) - open - 1));
        }
        variants.push_back(variant);
        at = next;
    }
    return variants;
}

// Every variant --all-hosts reports is what a check as each of its hosts alone
// prints: the loads after the first read only some lines of the file, and
// these files put each reason to read more in a chain that one host tests.
TEST_F(CheckTest, EachVariantIsWhatACheckAsItsHostAlonePrints) {
    struct Case {
        const char* name;
        std::string ini;
        // The number of headings expected. Without it a variant that is lost could go unnoticed,
        // since the loop below looks only at those that were printed.
        size_t variants;
    };
    const std::string longLine = "+task=1,0," + std::string(1100, 'x') + "\n";
    // Two of the counts traced: in the chain with Q, host Q takes the first branch, A fails
    // !defined(A) and falls to #elif 1, and any other computer takes the second, which makes 3. In
    // the nested level, B fails !defined(B) and any other computer fails defined(A), so both run
    // just the task outside it and share a heading, which makes 2.
    const std::vector<Case> cases = {
        {"an #elif chain with an #else, a host in two chains",
         "unit=30\n#if defined(A)\n+task=1,0,a\n#elif defined(B)\n+task=2,0,b\n#elif defined(C)\n+task=3,0,c\n"
         "#else\n+task=4,0,other\n#endif\n+task=5,0,all\n#ifdef B\n+task=6,0,b2\n#endif\n", 4},
        {"a branch that #defines a name a later chain tests",
         "#if defined(A)\n#define LOUD\n#elif defined(B)\n+task=1,0,b\n#endif\n#if defined(LOUD)\n+task=2,0,loud\n#endif\n",
         3},
        {"the branch the first load took is not a host's: it falls to the next that held",
         "#if defined(Q)\n+task=1,0,q\n#elif !defined(A)\n+task=2,0,nota\n#elif 1\n+task=3,0,one\n#else\n"
         "+task=4,0,else\n#endif\n", 3},
        {"a host tested only inside a nested level",
         "#if 1\n+task=1,0,one\n#if defined(A) && !defined(B)\n+task=2,0,a\n#endif\n#else\n+task=3,0,never\n#endif\n", 2},
        {"a refused condition and a line too long in chains of their own",
         "#if defined(A)\n+task=1,0,a\n#elif defined(X) | defined(Y)\n+task=2,0,x\n#endif\n#if defined(B)\n" +
             longLine + "#else\n" + longLine + "#endif\n", 2},
        {"a chain left open at the end", "+task=1,0,first\n#if defined(A)\n+task=2,0,a\n#else\n+task=3,0,b\n", 2},
        {"keys and references set in a host's branch, a task replaced",
         "d=all\n#if defined(A)\nd=a\ntask=9,0,replaced\nunit=5\n#endif\n+task=\"1,0,run %%d%%\"\n"
         "#ifdef B\n+task=\"2,0,b %%d%% %%nothing%%\" tail\n#endif\n", 3},
        {"a stray #elif, #endif and #else at the top, a host's name on one",
         "#elif defined(A)\n+task=1,0,one\n#endif\n#if defined(A)\n+task=2,0,a\n#endif\n#else\n", 2},
        {"a name the file #defines is no host, and a #define at the top",
         "#define LOCAL\n#if defined(A) && defined(LOCAL)\n+task=1,0,a\n#elif defined(LOCAL)\n+task=2,0,local\n"
         "#endif\n", 2},
        {"directives after blanks and in another case, an #elif after the #else",
         "#  if defined(A)\n+task=1,0,a\n#  else // rest\n+task=2,0,rest\n#endif\n#IF defined(B)\n+task=3,0,b\n"
         "#Endif\n#ifdef C\n+task=4,0,c\n#else\n+task=5,0,notc\n#elif defined(D)\n+task=6,0,d\n#else\n#endif\n",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Ini(), c.ini);

        // The programs are left out so that status and text depend on the file alone. None of
        // those named is registered, and each one listed would count as an error.
        const int status = Check({Ini(), "--all-hosts", "--no-programs"});

        // A copy: the checks in the loop below replace output().
        const std::string all = output();
        const std::vector<PrintedVariant> variants = SplitVariants(all, Ini());
        EXPECT_EQ(variants.size(), c.variants) << all;
        int worst = kClean;
        for (const PrintedVariant& variant : variants) {
            for (const std::string& host : variant.hosts) {
                SCOPED_TRACE("as " + (host.empty() ? std::string("a computer of no tested name") : host));
                // None of the files tests the name NOWHERE, so it stands for any other computer.
                // The highest status among the single checks is what the run over all hosts must
                // have returned.
                worst = std::max(worst, Check({Ini(), "--as-host", host.empty() ? "NOWHERE" : host, "--no-programs"}));
                // The heading is built anew, because the printed one may name several hosts. The
                // body is compared as it was printed.
                const std::string heading = Heading("host [" + (host.empty() ? std::string("NOWHERE") : host) + "]");
                EXPECT_EQ(output(), heading + variant.body) << all;
            }
        }
        EXPECT_EQ(status, worst);
    }
    ExpectNoSideEffects();
}

// The load as one host reads the lines outside the chains, and in each chain
// that tests its name only the #if line, its branch, the branch that held in
// the first load, and the #endif: nothing of the other hosts' blocks.
TEST_F(CheckTest, TheLoadAsAHostReadsOnlyWhatItsNameDecides) {
    struct Case {
        const char* name;
        std::string ini;
        const char* host;  // null: any other computer
        bool definesOnly;
        std::vector<int> ranges;
    };
    std::string blocks = "unit=60\n";
    for (int i = 0; i < 5; ++i) {
        blocks += "#if defined(H" + std::to_string(i) + ")\n+task=1,0,t" + std::to_string(i) + "\n#endif\n";
    }
    std::string chain = "unit=60\n#if defined(H0)\n+task=1,0,t0\n";
    for (int i = 1; i < 5; ++i) {
        chain += "#elif defined(H" + std::to_string(i) + ")\n+task=1,0,t" + std::to_string(i) + "\n";
    }
    chain += "#else\n+task=1,0,other\n#endif\n#define LATE\n";
    const std::string defining = "#if defined(H0)\n#define LOUD\n#endif\n#if defined(H1)\n+task=1,0,t1\n#endif\n";
    const std::vector<Case> cases = {
        {"one block per name: the first line and its own block", blocks, "H3", false, {1, 1, 11, 13}},
        {"one block per name, any other computer: the first line", blocks, nullptr, false, {1, 1}},
        {"only what decides the lines read: its own block", blocks, "H3", true, {11, 13}},
        {"an #elif chain: the #if, its branch, the #else and the #endif", chain, "H3", false, {1, 2, 8, 9, 12, 15}},
        {"the first branch is the host's own", chain, "H0", false, {1, 3, 12, 15}},
        {"only the #define the first load read, and its chain", chain, "H2", true, {2, 2, 6, 7, 12, 15}},
        {"a chain that #defines for the host: the whole file", defining, "H0", false, {1, 6}},
        {"another host's chain that #defines is passed over", defining, "H1", false, {4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Ini(), c.ini);
        FilePlan plan;
        // Study has to succeed before RangesFor is asked, since the ranges rest on what this first
        // load found; if it fails, the test stops here.
        ASSERT_TRUE(plan.Study(platform_, Ini().c_str(), LoadSettings{}));
        NumberArray ranges;

        ASSERT_TRUE(plan.RangesFor(c.host, c.definesOnly, &ranges));

        std::vector<int> read;
        // Copied into a vector, which gtest can compare and print as a list.
        for (int i = 0; i < ranges.Count(); ++i) read.push_back(ranges.At(i));
        EXPECT_EQ(read, c.ranges);
    }
}

// Wherever memory runs out, the check says so or gives its answer: it never
// ends with an error and nothing said.
TEST_F(CheckTest, OutOfMemoryIsSaid) {
    WriteFile(Ini(), "#if defined(A)\n+task=1,0,a\n#elif defined(B)\n+task=2,0,b\n#endif\n"
                     "#if defined(C) || defined(A)\n+task=3,0,c\n#endif\n#if 0\n+task=4,0,never\n#endif\n");
    int allocations = 0;
    {
        // With 0 no allocation is made to fail and the run only counts them. The count is read
        // while the object is still in scope.
        AllocationFaults count(0);
        ASSERT_EQ(Check({Ini(), "--all-hosts", "--no-programs"}), kClean);
        allocations = count.Checked();
    }
    const std::string answer = output();
    // With a count of 0 the loop below would not run at all and its comparisons would prove
    // nothing.
    ASSERT_GT(allocations, 0);
    int said = 0;
    // One run for each allocation counted, with the failure placed at the first, then the second
    // and so on. The numbers start at 1, since 0 stands for no failure.
    for (int failAt = 1; failAt <= allocations; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(allocations));
        int status;
        {
            // The faults end with this block, before the comparisons below, which allocate memory
            // themselves.
            AllocationFaults faults(failAt);
            status = Check({Ini(), "--all-hosts", "--no-programs"});
        }
        // A run that got over the failure must give the complete answer: a shortened text with
        // status 0 is not accepted.
        if (status == kClean) {
            EXPECT_EQ(output(), answer);
            continue;
        }
        EXPECT_EQ(status, kErrors);
        EXPECT_NE(output().find("out of memory"), std::string::npos) << output();
        // Counts the runs whose whole output is this one line. At least one is required at the
        // end, which shows that the bare message is in fact reached and not only longer outputs
        // that contain the words.
        if (output() == "check : out of memory : the check is incomplete\n") ++said;
    }
    EXPECT_GT(said, 0);
}

// The words after "check", and the reason that must be printed before the usage line.
struct WrongWordsCase {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(CheckTest, WrongWordsPrintWhyAndTheUsageLineAndExitWithTwo) {
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    // After --as-host, an empty word or another option is not taken for a name. So "--as-host
    // --all-hosts" is reported as lacking a name and not as two options that exclude each other.
    // Where both are complete, their order makes no difference.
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
        // The wrong words must end the run before any program is looked up.
        EXPECT_EQ(fake_.Calls(FakeCall::ProbeProgram), 0);
    }
    ExpectNoSideEffects();
}

TEST_F(CheckTest, WithoutAScratchFileTheCheckFails) {
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    // The scratch stream is needed before anything is printed: when it cannot be had, not even the
    // heading appears.
    fake_.Fail(FakeCall::OpenScratchStream, 5);

    EXPECT_EQ(Check({Ini()}), kErrors);

    EXPECT_EQ(output(), "check : no scratch file : Access is denied. (0x5)\n");
    ExpectNoSideEffects();
}

TEST_F(CheckTest, AProbeThatFailsReportsTheProgramAsNotThere) {
    AddProgram("tool.exe");
    WriteFile(Ini(), "+task=1,0,tool.exe\n");
    // tool.exe is registered, so the "no" in all three answers comes from the failed probe. It
    // counts as one error, the same as a missing program.
    fake_.Fail(FakeCall::ProbeProgram, 5);

    EXPECT_EQ(Check({Ini()}), kErrors);

    EXPECT_NE(output().find(Program(1, 1, "tool.exe", "no", "no", "no") + "Errors [1] warnings [0]\n"), std::string::npos);
    ExpectNoSideEffects();
}

#if defined(_WIN32)
// The system tries "C:\Program" before "C:\Program Files\Tool\tool.exe" for the unquoted path.
TEST_F(CheckTest, AnUnquotedProgramPathWithABlankWarns) {
    const std::string tool = "C:\\Program Files\\Tool\\tool.exe";
    // Only the full path is registered. The try with C:\Program finds nothing, and the search goes
    // on to the real program.
    fake_.programs[tool] = FakePlatform::Program{};
    // Each value stands in quotes because it holds blanks. In the second entry the path also has
    // quotes of its own, escaped with backslashes inside the value, and these spare it the
    // warning.
    WriteFile(Ini(), "+task=\"1,0," + tool + " /quiet\"\n+task=\"1,0,\\\"" + tool + "\\\" /quiet\"\n");

    EXPECT_EQ(Check({Ini()}), kClean);

    const std::string found = "] exists [yes] regular file [yes] executable [yes]\n";
    // The task lines are written out, since Task() would put the executable's directory before the
    // absolute path.
    EXPECT_EQ(output(), Heading("host [TESTBOX]") + "Unit is [60sec.]\nTask list\n" +
                            "#1 interval[1unit] start after[0unit]\nocommand [" + tool + " /quiet]\n" +
                            "#2 interval[1unit] start after[0unit]\nocommand [\"" + tool + "\" /quiet]\n\n" +
                            "line 1: #1 program [" + tool + found +
                            "line 1: #1 warning : the program path holds a blank but is not quoted : the system tries "
                            "each shorter path first\n" +
                            "line 2: #2 program [" + tool + found + "Errors [0] warnings [1]\n");
}
#endif

// One routine shapes the system's own name and --as-host's.
TEST(ShapeComputerNameTest, NetbiosForm) {
    // The name is cut at its first dot, then to 15 characters, and put in upper case. A name that
    // begins with a dot has nothing before it and becomes empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"web01", "WEB01"},
        {"web01.example.com", "WEB01"},
        {"verylongcomputername", "VERYLONGCOMPUTE"},
        {"verylongcomputername.example", "VERYLONGCOMPUTE"},
        {".hidden", ""},
        {"a.b.c", "A"},
    };
    for (const auto& c : cases) {
        // Room for 15 characters and the terminating zero.
        char shaped[16];
        ShapeComputerName(c.first.c_str(), shaped, sizeof shaped);
        EXPECT_EQ(std::string(shaped), c.second) << c.first;
    }
    // A smaller buffer cuts the name further: 4 places hold three characters and the zero, so
    // web01 becomes WEB.
    char small[4];
    ShapeComputerName("web01", small, sizeof small);
    EXPECT_STREQ(small, "WEB");
}

// The system's own name is shaped as it comes, whatever the platform gives: a POSIX
// host name comes whole; a name the system refuses is none.
TEST(ShapeComputerNameTest, TheSystemsNameIsShapedAsItComes) {
    // The third name has 19 characters before its dot; the 15 that are kept end with the d of
    // "delta".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TESTBOX", "TESTBOX"},
        {"node7.example.org", "NODE7"},
        {"alphabetagammadelta.example.org", "ALPHABETAGAMMAD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        FakePlatform fake;
        const Platform platform = fake.Interfaces();
        fake.computerName = c.first;
        char name[16];
        ASSERT_TRUE(OwnComputerName(platform.files, name, sizeof name));
        EXPECT_EQ(std::string(name), c.second);
    }
    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    // When the system gives no name the call returns false, so callers have to test the result
    // before they read the buffer.
    fake.Fail(FakeCall::ComputerName, 5);
    char name[16];
    EXPECT_FALSE(OwnComputerName(platform.files, name, sizeof name));
}

// A command script counts as a program only where the system runs command scripts,
// and only when it is a regular file; any other file stays as the system's probe says.
TEST(ProgramProbeTest, ACommandScriptRunsWhereTheSystemRunsThem) {
    class ScriptRunner : public FakePlatform {
    public:
        // Lets one case run as a system with command scripts and another as one without, whichever
        // system the test is built on.
        bool RunsCommandScripts() override { return runs; }
        bool runs = false;
    };
    struct Case {
        const char* path;
        FakePlatform::Program program;
        bool runs;
        bool executable;
    };
    // The pair in braces is what the fake's own probe answers: regular file, executable. It calls
    // the scripts not executable, so a true at the end of their rows comes from the rule for
    // scripts. That rule takes the ending in upper or lower case, but not a directory named
    // job.cmd, nor a .txt file, nor any script where the system runs none. tool.exe does not need
    // it.
    const std::vector<Case> cases = {
        {"C:\\Jobs\\job.cmd", {true, false}, true, true},
        {"C:\\Jobs\\JOB.BAT", {true, false}, true, true},
        {"C:\\Jobs\\job.cmd", {true, false}, false, false},
        {"C:\\Jobs\\job.cmd", {false, false}, true, false},
        {"C:\\Jobs\\job.txt", {true, false}, true, false},
        {"C:\\Jobs\\tool.exe", {true, true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.runs ? " where scripts run" : " where they do not"));
        ScriptRunner fake;
        const Platform platform = fake.Interfaces();
        fake.runs = c.runs;
        fake.programs[c.path] = c.program;
        ProgramProbe probe;
        ASSERT_TRUE(ProbeProgramToStart(platform.processes, c.path, &probe));
        EXPECT_EQ(probe.executable, c.executable);
    }
}

// The program a start would run, by each system's rules; the fake says what exists.
struct ProgramCase {
    const char* name;
    std::string commandLine;
    PathStyle style;
    std::map<std::string, FakePlatform::Program> programs;
    // The path the search settles on. When nothing is found it still names a path, the first one
    // tried, so that a message can show it.
    std::string path;
    bool exists;
    // Whether the command line begins with a quote, not whether it holds one: the word with quotes
    // in its middle counts as unquoted.
    bool quoted;
};

TEST(FindProgramTest, TheQuotedFirstWordOrTheFirstBlankDelimitedWord) {
    const FakePlatform::Program file{};
    const FakePlatform::Program directory{false, false};
    const std::string pf = "C:\\Program Files\\Tool\\tool.exe";
    // For the unquoted Windows path followed by /q the tries are C:\Program, then C:\Program
    // Files\Tool\tool.exe, then the whole line; the first that exists and is no directory wins.
    // The POSIX cases take the first word, with its quotes removed and its parts joined, and try
    // nothing longer. A path too long to hold is cut to kPathSize - 1 characters and counts as not
    // there.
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
        {"too long for a path", std::string(ProgramProbe::kPathSize + 10, 'x'), PathStyle::kPosix, {},
         std::string(ProgramProbe::kPathSize - 1, 'x'), false, false},
        {"POSIX: a quote closed inside the word", "\"/bin/true\"x", PathStyle::kPosix, {{"/bin/true", file}},
         "/bin/truex", false, true},
        {"POSIX: quotes in the middle of a word", "/opt/\"my tools\"/x -q", PathStyle::kPosix,
         {{"/opt/my tools/x", file}}, "/opt/my tools/x", true, false},
        {"POSIX: a backslash-quote is a quote", "\"/opt/a \\\"b\\\"/x\" -q", PathStyle::kPosix,
         {{"/opt/a \"b\"/x", file}}, "/opt/a \"b\"/x", true, true},
        {"POSIX: paths longer than 260", "/" + std::string(300, 'd') + "/x", PathStyle::kPosix,
         {{"/" + std::string(300, 'd') + "/x", file}}, "/" + std::string(300, 'd') + "/x", true, false},
        {"Windows: the quoted stretch", "\"C:\\bin\\true.exe\"x", PathStyle::kWindows,
         {{"C:\\bin\\true.exe", file}}, "C:\\bin\\true.exe", true, true},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.programs = c.programs;
        const Platform platform = fake.Interfaces();
        ProgramProbe probe;
        // Starts as the opposite of the expected answer, so a FindProgram that left it unset would
        // fail the case.
        bool quoted = !c.quoted;

        FindProgram(platform.processes, c.commandLine.c_str(), c.style, &probe, &quoted);

        EXPECT_EQ(probe.path, c.path);
        EXPECT_EQ(probe.exists, c.exists);
        EXPECT_EQ(quoted, c.quoted);
    }
}

// The system's own probe on real files.
struct ProbeCase {
    const char* name;
    std::string path;
    // The path the probe reports back, which differs from the one asked for when Windows adds
    // ".exe".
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
    // The test's own executable serves as a real program, because a text file named .exe does not
    // count as one.
    fs::copy_file(self, dir.File("tool.exe"));
    WriteFile(dir.File("job.cmd"), "@echo off\r\n");
    WriteFile(dir.File("fake.exe"), "not a program\n");
    // The directory is looked for as folder.exe, which does not exist, so here it comes out as
    // missing; the POSIX cases below report it as existing but not a regular file.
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
    // permissions replaces the whole mode, so the result does not depend on the mode the file was
    // created with.
    fs::permissions(dir.File("tool"), fs::perms::owner_all);
    fs::permissions(dir.File("data.txt"), fs::perms::owner_read | fs::perms::owner_write);
    // A start follows symbolic links, and /bin/sh is one on many systems.
    fs::create_symlink(dir.File("tool"), dir.File("link-to-tool"));
    // Executable by its mode, yet the kernel runs neither: no "#!", no ELF header.
    WriteFile(dir.File("script"), "echo no interpreter named\n");
    // One character where the mark of a script has two: the probe must cope with a file shorter
    // than what it looks for.
    WriteFile(dir.File("short"), "#");
    WriteFile(dir.File("empty"), "");
    // All three get the right to execute, so the refusal can come from their content alone.
    for (const char* name : {"script", "short", "empty"}) fs::permissions(dir.File(name), fs::perms::owner_all);
    char self[4096];
    ASSERT_TRUE(SystemFileSystem().ExecutablePath(self, sizeof self, nullptr));
    const std::vector<ProbeCase> cases = {
        {"a program", dir.File("tool"), dir.File("tool"), true, true, true},
        {"a program through a symbolic link", dir.File("link-to-tool"), dir.File("link-to-tool"), true, true, true},
        {"an ELF program", self, self, true, true, true},
        {"a script without #!", dir.File("script"), dir.File("script"), true, true, false},
        {"half a #!", dir.File("short"), dir.File("short"), true, true, false},
        {"an empty file", dir.File("empty"), dir.File("empty"), true, true, false},
        {"a text file", dir.File("data.txt"), dir.File("data.txt"), true, true, false},
        {"a directory", dir.File("folder"), dir.File("folder"), true, false, false},
        {"missing", dir.File("missing"), dir.File("missing"), false, false, false},
    };
#endif
    const Platform system = SystemPlatform();
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProbe probe;

        // The call succeeds for a missing file too: its result says that the probe was made, and
        // exists says what it found.
        ASSERT_TRUE(ProbeProgramToStart(system.processes, c.path.c_str(), &probe));

        EXPECT_EQ(probe.path, c.probed);
        EXPECT_EQ(probe.exists, c.exists);
        EXPECT_EQ(probe.regularFile, c.regularFile);
        EXPECT_EQ(probe.executable, c.executable);
    }
}

// The probe holds a path of 4095 characters and its zero on either system, the
// ".exe" that Windows adds to a name without extension included; one more is refused.
TEST(ProgramProbeTest, APathFitsUpToTheProbesSizeAndNotOneMore) {
    const size_t longest = 4095;  // written out, so that a change of ProgramProbe::kPathSize shows
    // Windows needs four of the places for the extension it adds, so there a name without one may
    // have 4091 characters, and elsewhere 4095.
    const size_t added = SystemPathStyle() == PathStyle::kWindows ? 4 : 0;  // ".exe"
    struct Case {
        const char* name;
        std::string path;
        bool fits;
        std::string probed;
    };
    // 4091 characters and ".txt" make 4095. The name has an extension, so neither system adds one.
    const std::string named = std::string(longest - 4, 'x') + ".txt";
    const std::string bare(longest - added, 'y');
    const std::string bareProbed = bare + (added ? ".exe" : "");
    const std::vector<Case> cases = {
        {"the longest with an extension", named, true, named},
        {"one more with an extension", "x" + named, false, ""},
        {"the longest without an extension", bare, true, bareProbed},
        {"one more without an extension", bare + "y", false, ""},
    };
    const Platform system = SystemPlatform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProbe probe;
        // The two answers are separate: a path that fits returns true although no such file
        // exists, while one character more returns false and leaves the path empty.
        EXPECT_EQ(ProbeProgramToStart(system.processes, c.path.c_str(), &probe), c.fits);
        EXPECT_EQ(probe.path, c.probed);
        EXPECT_FALSE(probe.exists);
    }
}

TEST(ProgramProbeTest, APathTooLongIsRefused) {
    // kPathSize characters leave no place for the terminating zero, so the call must fail, and
    // exists must read false even then.
    std::string path(ProgramProbe::kPathSize, 'x');
    ProgramProbe probe;

    EXPECT_FALSE(ProbeProgramToStart(SystemPlatform().processes, path.c_str(), &probe));
    EXPECT_FALSE(probe.exists);
}

TEST(ScratchStreamTest, WhatIsWrittenReadsBack) {
    FILE* stream = SystemFileSystem().OpenScratchStream(nullptr);
    ASSERT_NE(stream, nullptr);
    std::fputs("line one\n", stream);
    // Needed between writing and reading: C lets a stream change from output to input only after a
    // flush or a move of its position, and the reading has to begin at the first character.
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
    RelocatedFileSystem relocated(dir.File("morvane.exe"));
    const Platform platform = Replaced(SystemPlatform(), relocated);
    ScopedUtf8Controls utf8Controls;  // the program's entry says it
    // This test has no fixture, so it drops the process-wide log path itself, here and again at
    // its end.
    ResetLogPath();
    char name[kComputerNameSize];
    ASSERT_TRUE(OwnComputerName(platform.files, name, sizeof name));
    // The two branches name different programs, so the output tells which one was read. The name
    // is the one OwnComputerName has already shaped.
    WriteFile(dir.File("morvane.ini"), std::string("#if defined(") + name + ")\n+task=1,0,here\n#else\n+task=1,0,there\n#endif\n");
    // A file that exists but is no program, so the check counts an error and both runs return 1.
    WriteFile(dir.File("here"), "x");
    ScopedConsole console;
    std::vector<std::string> outputs;
    for (std::vector<std::string> words : {std::vector<std::string>{"morvane", "check"},
                                           std::vector<std::string>{"morvane", "check", "--as-host", name}}) {
        std::string before = console.Text();
        EXPECT_EQ(RunMain(platform, words), 1);

        outputs.push_back(console.Text().substr(before.size()));
    }
    // The heading is compared too, so a run that is given the computer's own name must show the
    // same host as one that finds it out.
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0].rfind("Checking [" + dir.File("morvane.ini") + "] as host [" + name + "]\n", 0), 0u);
    EXPECT_NE(outputs[0].find("program [" + dir.File("here")), std::string::npos);
    // No log was written beforehand, unlike in the fixture, so its absence shows that the check
    // did not even create one.
    EXPECT_FALSE(FileExists(dir.File("morvane.log")));
    ResetLogPath();
}

}  // namespace

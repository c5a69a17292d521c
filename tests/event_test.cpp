// The service's events: each kind's identifier and level, the rules that keep the
// event log readable (one failure per task and schedule, a cap per load, no repeat
// within a minute), a failing log, and control characters in event and log texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/event_report.h"
#include "foundation/control_mask.h"
#include "foundation/event_texts.h"
#include "foundation/foundation_texts.h"
#include "foundation/log.h"
#include "foundation/log_file.h"
#include "foundation/log_sink.h"
#include "foundation/log_watch.h"
#include "foundation/message_sink.h"
#include "scheduler/event_rules.h"
#include "scheduler/event_sink.h"
#include "scheduler/task_table.h"
#include "scheduler/worker.h"
#include "helpers/digests.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"
#include "support/test_platform.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

bool MakeDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::create_directory(path, error);
}

void RemoveTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

// A logged line feed as the log file holds it (text mode).
#if defined(_WIN32)
constexpr long kLoggedLineEnd = 2;
#else
constexpr long kLoggedLineEnd = 1;
#endif

struct Given {
    uint32_t id;
    EventLevel level;
    std::string text;
};

bool operator==(const Given& a, const Given& b) {
    return a.id == b.id && a.level == b.level && a.text == b.text;
}

void PrintTo(const Given& given, std::ostream* out) {
    *out << "{" << given.id << ", " << static_cast<int>(given.level) << ", \"" << given.text << "\"}";
}

// The events written so far, taken from the fake's record.
std::vector<Given> Take(FakePlatform& fake) {
    std::vector<Given> taken;
    for (const FakeEvent& event : fake.events) {
        EXPECT_EQ(event.source, "Morvane");
        taken.push_back({event.id, event.level, event.text});
    }
    fake.events.clear();
    return taken;
}

const Given Loaded(int tasks) {
    return {100, EventLevel::kInformation,
            "Schedule loaded : file [C:\\Tools\\morvane.ini] unit [60] tasks [" + std::to_string(tasks) +
                "] digest [F] variant [V]"};
}
const Given Warning(const std::string& text) {
    return {101, EventLevel::kWarning, text};
}
const Given TaskFailed(const std::string& command) {
    return {200, EventLevel::kError, "Execute error : file [" + command + "] : [Access is denied.]"};
}

class EventRulesTest : public ::testing::Test {
protected:
    void Load(std::vector<std::string> messages, int tasks, int64_t now, bool taken = true) {
        rules_.LoadBegins();
        int line = 1;
        for (const std::string& message : messages) rules_.LoadMessage(message.c_str(), line++);
        rules_.LoadEnded(LoadOutcome{"C:\\Tools\\morvane.ini", taken, 60, tasks, "F", "V"}, now);
    }
    void Fail(int line, const std::string& command) {
        std::string text = "Execute error : file [" + command + "] : [Access is denied.]\n";
        rules_.TaskStartFailed(line, text.c_str());
    }

    FakePlatform fake_;
    const Platform platform_ = fake_.Interfaces();
    ScopedLog log_;
    EventRules rules_{platform_.events};
};

// Each identifier is fixed, and so is its level: monitoring rules are written from them.
TEST(EventKinds, EachIdentifierHasItsLevel) {
    const std::vector<std::pair<uint32_t, EventLevel>> kinds = {
        {0, EventLevel::kError},     {100, EventLevel::kInformation}, {101, EventLevel::kWarning},
        {102, EventLevel::kWarning}, {103, EventLevel::kWarning},     {104, EventLevel::kWarning},
        {105, EventLevel::kWarning}, {106, EventLevel::kWarning},     {110, EventLevel::kInformation},
        {200, EventLevel::kError},   {201, EventLevel::kWarning},     {202, EventLevel::kWarning},
        {300, EventLevel::kError},   {301, EventLevel::kError},
    };
    ASSERT_EQ(sizeof kEventKinds / sizeof kEventKinds[0], kinds.size());
    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        EXPECT_EQ(EventLevelOf(kind.first), kind.second);
        ReportEvent(platform.events, kind.first, "text of %u\n", static_cast<unsigned>(kind.first));
        ASSERT_EQ(fake.events.size(), 1u);
        EXPECT_EQ(fake.events[0].id, kind.first);
        EXPECT_EQ(fake.events[0].level, kind.second);
        EXPECT_EQ(fake.events[0].text, "text of " + std::to_string(kind.first));
        fake.events.clear();
    }
}

// A failed start is given once per task and schedule; the log records every try.
TEST_F(EventRulesTest, ATasksFailureIsGivenOnceUntilItStartsOrTheScheduleIsReloaded) {
    struct Step {
        const char* name;
        enum { kFail, kStart, kReload } what;
        int line;
        bool given;
    };
    const Step steps[] = {
        {"first failure", Step::kFail, 3, true},
        {"repeated failure", Step::kFail, 3, false},
        {"repeated again, a pass later", Step::kFail, 3, false},
        {"another task's first failure", Step::kFail, 4, true},
        {"another task starts", Step::kStart, 4, false},
        {"the first one still fails", Step::kFail, 3, false},
        {"the first one starts once", Step::kStart, 3, false},
        {"its failure after that start", Step::kFail, 3, true},
        {"and again", Step::kFail, 3, false},
        {"the schedule is reloaded", Step::kReload, 0, false},
        {"its failure after the reload", Step::kFail, 3, true},
        {"the other task's after the reload", Step::kFail, 4, true},
        {"repeated after the reload", Step::kFail, 4, false},
    };
    Load({}, 2, 0);
    Take(fake_);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::string command = "C:\\Tools\\task" + std::to_string(step.line) + ".cmd";
        if (step.what == Step::kFail) Fail(step.line, command);
        if (step.what == Step::kStart) rules_.TaskStarted(step.line);
        if (step.what == Step::kReload) Load({}, 2, 0);
        std::vector<Given> expected;
        if (step.what == Step::kReload) expected.push_back(Loaded(2));
        if (step.given) expected.push_back(TaskFailed(command));
        EXPECT_EQ(Take(fake_), expected);
    }
}

// A failed end (201) and a skipped start (202) are each given once per task and
// schedule, each kind apart from the other and from a failed start; again only
// after that task ended with 0 or the schedule was loaded again. A start re-arms neither.
TEST_F(EventRulesTest, AFailedEndAndASkipAreGivenOnceUntilAnEndWith0OrAReload) {
    struct Step {
        const char* name;
        enum { kEndBadly, kSkip, kStartFails, kStart, kEndWell, kReload } what;
        int line;
        uint32_t given;  // 0: none
    };
    const Step steps[] = {
        {"first failed end", Step::kEndBadly, 3, 201},
        {"another failed end", Step::kEndBadly, 3, 0},
        {"a skip of the same task", Step::kSkip, 3, 202},
        {"its next skip", Step::kSkip, 3, 0},
        {"a failed start is of its own kind", Step::kStartFails, 3, 200},
        {"another task's failed end", Step::kEndBadly, 4, 201},
        {"a start re-arms neither", Step::kStart, 3, 0},
        {"failed end after a start", Step::kEndBadly, 3, 0},
        {"skip after a start", Step::kSkip, 3, 0},
        {"an end with 0", Step::kEndWell, 3, 0},
        {"failed end after it", Step::kEndBadly, 3, 201},
        {"skip after it", Step::kSkip, 3, 202},
        {"the other task is still given", Step::kEndBadly, 4, 0},
        {"the schedule is reloaded", Step::kReload, 0, 100},
        {"the other task after the reload", Step::kEndBadly, 4, 201},
        {"a skip after the reload", Step::kSkip, 3, 202},
    };
    Load({}, 2, 0);
    Take(fake_);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string text = "text of line " + std::to_string(step.line) + "\n";
        if (step.what == Step::kEndBadly) rules_.TaskEndedBadly(step.line, text.c_str());
        if (step.what == Step::kSkip) rules_.TaskSkipped(step.line, text.c_str());
        if (step.what == Step::kStartFails) rules_.TaskStartFailed(step.line, text.c_str());
        if (step.what == Step::kStart) rules_.TaskStarted(step.line);
        if (step.what == Step::kEndWell) rules_.TaskEndedWell(step.line);
        if (step.what == Step::kReload) Load({}, 2, 0);
        const std::vector<Given> events = Take(fake_);
        ASSERT_EQ(events.size(), step.given ? 1u : 0u);
        if (!step.given) continue;
        EXPECT_EQ(events[0].id, step.given);
        if (step.given != 100) {
            EXPECT_EQ(events[0].text, text.substr(0, text.size() - 1));
        }
    }
}

// The schedule loaded, at every load taken; an emptied one besides, with both counts.
TEST_F(EventRulesTest, EveryScheduleTakenIsGivenAndAnEmptiedOneAlsoAsAWarning) {
    struct Case {
        const char* name;
        int tasks;
        bool taken;
        std::vector<Given> expected;
    };
    const Given emptied = {103, EventLevel::kWarning,
                           "Schedule emptied : file [C:\\Tools\\morvane.ini] tasks [0] where the previous load had [3]"};
    const std::vector<Case> cases = {
        {"a first load with no task", 0, true, {Loaded(0)}},
        {"three tasks", 3, true, {Loaded(3)}},
        {"a load that failed", 0, false, {}},
        {"emptied", 0, true, {Loaded(0), emptied}},
        {"still empty", 0, true, {Loaded(0)}},
        {"tasks again", 3, true, {Loaded(3)}},
        {"emptied again", 0, true, {Loaded(0), emptied}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({}, c.tasks, 0, c.taken);
        EXPECT_EQ(Take(fake_), c.expected);
    }
}

std::vector<std::string> Messages(int count, const std::string& prefix = "No delay time : in command [") {
    std::vector<std::string> messages;
    for (int i = 1; i <= count; ++i) messages.push_back(prefix + std::to_string(i) + "]\n");
    return messages;
}

// A load's messages as Warning events: at most 20, then one that tells how many more
// are in the log. A load that failed gives its messages too.
TEST_F(EventRulesTest, ALoadsMessagesAreCappedWithOneEventForTheRest) {
    struct Case {
        const char* name;
        int count;
        bool taken;
        int more;  // 0: no event 102
    };
    const Case cases[] = {
        {"one", 1, true, 0},          {"nineteen", 19, true, 0}, {"twenty", 20, true, 0},
        {"twenty-one", 21, true, 1},  {"fifty", 50, true, 30},   {"a failed load's", 1, false, 0},
    };
    int64_t now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now += 3600;
        std::vector<std::string> messages = Messages(c.count, std::string(c.name) + " [");
        Load(messages, 2, now, c.taken);
        std::vector<Given> expected;
        for (int i = 0; i < c.count && i < 20; ++i) {
            expected.push_back(Warning(messages[static_cast<size_t>(i)].substr(0, messages[i].size() - 1)));
        }
        if (c.more > 0) {
            expected.push_back({102, EventLevel::kWarning,
                                "Load messages : [" + std::to_string(c.more) + "] more of this load are in the log [" +
                                    log_.Path() + "]"});
        }
        if (c.taken) expected.push_back(Loaded(2));
        EXPECT_EQ(Take(fake_), expected);
    }
}

// A reload that says again what the last one given said is a new load, but its
// messages are given at most once a minute; anything else said is given at once.
TEST_F(EventRulesTest, TheSameLoadMessagesAreGivenAtMostOnceAMinute) {
    struct Case {
        const char* name;
        int64_t now;
        std::vector<std::string> messages;
        bool given;
    };
    const std::vector<std::string> same = Messages(2);
    const std::vector<Case> cases = {
        {"first", 1000, same, true},
        {"the same 30 s later", 1030, same, false},
        {"the same 59 s after the first given", 1059, same, false},
        {"a clean load between", 1059, {}, false},
        {"the same a minute after the first given", 1060, same, true},
        {"other messages", 1061, Messages(3), true},
        {"the first ones again, at once", 1062, same, true},
        {"the same on a clock set back", 900, same, true},
        {"the same message on another line", 901, {"", "No delay time : in command [1]\n"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> messages;
        for (const std::string& message : c.messages) {
            if (!message.empty()) messages.push_back(message);
        }
        rules_.LoadBegins();
        int line = 1;
        for (const std::string& message : c.messages) {
            if (!message.empty()) rules_.LoadMessage(message.c_str(), line);
            ++line;
        }
        rules_.LoadEnded(LoadOutcome{"C:\\Tools\\morvane.ini", true, 60, 1, "F", "V"}, c.now);
        std::vector<Given> expected;
        if (c.given) {
            for (const std::string& message : messages) expected.push_back(Warning(message.substr(0, message.size() - 1)));
        }
        expected.push_back(Loaded(1));
        EXPECT_EQ(Take(fake_), expected);
    }
}

// A message outside a load (the worker's own start-up steps) is given at once.
TEST_F(EventRulesTest, AMessageOutsideALoadIsGivenAtOnce) {
    rules_.LoadMessage("ini file load error : [C:\\Tools\\morvane.ini]\n", 0);
    EXPECT_EQ(Take(fake_), std::vector<Given>{Warning("ini file load error : [C:\\Tools\\morvane.ini]")});
}

// Control characters never reach an event raw; an event is one line. The C1 ones
// in their UTF-8 form only where the system's texts are UTF-8.

TEST(EventText, ControlCharactersShowAsQuestionMarksAndC1OnlyInUtf8) {
    struct Case {
        const char* name;
        bool utf8;
        std::string text;
        std::string event;
        std::string logged;
    };
    const std::string c1 = "a\xc2\x80" "b\xc2\x9f" "c\xc2\xa0" "d";  // U+0080, U+009F, then U+00A0 (no control)
    const std::vector<Case> cases = {
        {"C0, DEL, tab and line feeds", true, "a\x01\tb\x7f\nc\n", "a?\tb??c", "a?\tb?\nc\n"},
        {"C1 under UTF-8", true, c1 + "\n", "a?b?c\xc2\xa0" "d", "a?b?c\xc2\xa0" "d\n"},
        {"C1 bytes under another code page", false, c1 + "\n", c1, c1 + "\n"},
        {"a lead byte at the end", true, "a\xc2\n", "a\xc2", "a\xc2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        const Platform platform = Replaced(SystemPlatform(), static_cast<EventLog&>(fake));
        ScopedUtf8Controls utf8(c.utf8);
        ScopedLog log;
        ReportEvent(platform.events, kEventLoadMessage, "%s", c.text.c_str());
        ASSERT_EQ(fake.events.size(), 1u);
        EXPECT_EQ(fake.events[0].text, c.event);
        EXPECT_EQ(std::string(LogMessage(platform, NoLogWatch(), "%s", c.text.c_str())), c.logged);
        EXPECT_EQ(log.Text(), c.logged);
    }
}

// A log that cannot be opened is given once per load, with its path and the system's reason.
TEST(FailingLog, ALogThatDoesNotOpenIsGivenOncePerLoad) {
    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    ScopedLog log;
    EventRules rules(platform.events);
    fake.Fail(FakeCall::OpenLogFile, 5);
    const Given failed = {300, EventLevel::kError, "Log file error : [" + log.Path() + "] : [Access is denied.]"};
    LogMessage(platform, rules, "one\n");
    LogMessage(platform, rules, "two\n");
    EXPECT_EQ(Take(fake), std::vector<Given>{failed});
    rules.LoadBegins();
    EXPECT_TRUE(Take(fake).empty());
    LogMessage(platform, rules, "three\n");
    LogMessage(platform, rules, "four\n");
    EXPECT_EQ(Take(fake), std::vector<Given>{failed});
}

// A directory at the log's name (and on Linux a symbolic link, which the log never
// follows): the messages are dropped, and the event names the path and the reason.
TEST(FailingLog, SomethingElseAtTheLogsNameIsGivenAsAnEvent) {
    TempDir dir;
    const std::string path = dir.File("morvane.log");
    struct Case {
        const char* name;
        void (*make)(const std::string& path, const std::string& target);
    };
    std::vector<Case> cases = {
        {"a directory", [](const std::string& at, const std::string&) { ASSERT_EQ(MakeDirectory(at), true); }},
#if !defined(_WIN32)
        {"a symbolic link", [](const std::string& at, const std::string& target) {
             WriteFile(target, "");
             ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        const Platform platform = Replaced(SystemPlatform(), static_cast<EventLog&>(fake));
        EventRules rules(platform.events);
        RemoveTree(path);
        c.make(path, dir.File("elsewhere.log"));
        SetLogPath(path.c_str());
        LogMessage(platform, rules, "dropped\n");
        ResetLogPath();
        ASSERT_EQ(fake.events.size(), 1u);
        EXPECT_EQ(fake.events[0].id, 300u);
        EXPECT_EQ(fake.events[0].level, EventLevel::kError);
        const std::string prefix = "Log file error : [" + path + "] : [";
        EXPECT_EQ(fake.events[0].text.substr(0, prefix.size()), prefix);
        EXPECT_GT(fake.events[0].text.size(), prefix.size() + 1);  // the reason
        EXPECT_EQ(ReadFile(dir.File("elsewhere.log")), "");
    }
}

// The old log's name taken by a directory with something in it: the rename is
// refused. The log goes on up to twice its limit and then takes nothing, with one
// event; each later message tries the rename again, and once it works the log
// starts anew. Stuck again later, it is told again.
TEST(FailingLog, ALogThatCannotRotateStopsAtTwiceItsLimit) {
    const long kEightMiB = 8L * 1024 * 1024;
    FakePlatform fake;
    const Platform platform = Replaced(SystemPlatform(), static_cast<EventLog&>(fake));
    ScopedLog log;
    EventRules rules(platform.events);
    const std::string oldPath = log.Path() + ".1";
    ASSERT_TRUE(MakeDirectory(oldPath));
    WriteFile(oldPath + PathSeparator() + "keep", "keep\n");
    const std::string line(99, 'x');
    const long before = kEightMiB - 250;
    const long taken = before + 2 * (99 + kLoggedLineEnd);  // two messages fit, the third would not
    WriteFile(log.Path(), std::string(static_cast<size_t>(before) - 1, 'x') + "\n");
    for (int i = 0; i < 5; ++i) LogMessage(platform, rules, "%s\n", line.c_str());
    EXPECT_EQ(static_cast<long>(ReadFile(log.Path()).size()), taken);
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0].id, 301u);
    EXPECT_EQ(fake.events[0].level, EventLevel::kError);
    const std::string prefix =
        "Log file cannot rotate : [" + log.Path() + "] cannot become [" + oldPath + "] : [";
    EXPECT_EQ(fake.events[0].text.substr(0, prefix.size()), prefix);
    const std::string suffix = "] : it takes no message past [8388608] bytes";
    EXPECT_EQ(fake.events[0].text.substr(fake.events[0].text.size() - suffix.size()), suffix);

    RemoveTree(oldPath);
    LogMessage(platform, rules, "after\n");
    EXPECT_EQ(log.Text(), "after\n");
    EXPECT_EQ(static_cast<long>(ReadFile(oldPath).size()), taken);
    EXPECT_EQ(fake.events.size(), 1u);

    // Stuck once more after the rotation that worked: told again.
    RemoveTree(oldPath);
    ASSERT_TRUE(MakeDirectory(oldPath));
    WriteFile(oldPath + PathSeparator() + "keep", "keep\n");
    WriteFile(log.Path(), std::string(static_cast<size_t>(before) - 1, 'x') + "\n");
    for (int i = 0; i < 5; ++i) LogMessage(platform, rules, "%s\n", line.c_str());
    EXPECT_EQ(static_cast<long>(ReadFile(log.Path()).size()), taken);
    ASSERT_EQ(fake.events.size(), 2u);
    EXPECT_EQ(fake.events[1].id, 301u);
    EXPECT_EQ(fake.events[1].text.substr(0, prefix.size()), prefix);
}

// The worker's sink of the service: every message goes on to the sink it wraps, and
// each kind becomes its event (a load's at the load's end, the worker's own steps none).
TEST(EventSinkTest, EachMessageKindGivesItsEvent) {
    struct Case {
        MessageKind kind;
        bool inLoad;
        std::vector<Given> expected;
    };
    const char text[] = "the message\n";
    const std::vector<Case> cases = {
        {MessageKind::kReader, true, {{101, EventLevel::kWarning, "the message"}}},
        {MessageKind::kTable, true, {{101, EventLevel::kWarning, "the message"}}},
        {MessageKind::kTaskStart, false, {{200, EventLevel::kError, "the message"}}},
        {MessageKind::kTaskEnd, false, {{201, EventLevel::kWarning, "the message"}}},
        {MessageKind::kTaskSkip, false, {{202, EventLevel::kWarning, "the message"}}},
        {MessageKind::kKeepsChanging, false, {{104, EventLevel::kWarning, "the message"}}},
        {MessageKind::kStateRead, false, {{105, EventLevel::kWarning, "the message"}}},
        {MessageKind::kStateWrite, false, {{106, EventLevel::kWarning, "the message"}}},
        {MessageKind::kOther, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        FakePlatform fake;
        const Platform platform = fake.Interfaces();
        RecordingSink next;
        EventSink sink(platform, next);
        if (c.inLoad) sink.LoadBegins();
        sink.Receive(Message{c.kind, 7, text});
        if (c.inLoad) sink.LoadEnded(LoadOutcome{"C:\\Tools\\morvane.ini", false, 0, 0});
        EXPECT_EQ(next.TakeNew(), (std::vector<RecordedMessage>{{c.kind, 7, text}}));
        EXPECT_EQ(Take(fake), c.expected);
    }
}

// The worker's sink watches the log while it lives: the log the worker writes tells
// its failures to the sink's rules, so a log that cannot be opened is given once per
// load of the sink; a log that nobody's rules watch gives none.
TEST(EventSinkTest, WatchesTheLogWhileItLives) {
    FakePlatform fake;
    const Platform platform = fake.Interfaces();
    ScopedLog log;
    fake.Fail(FakeCall::OpenLogFile, 5);
    const Given failed = {300, EventLevel::kError, "Log file error : [" + log.Path() + "] : [Access is denied.]"};
    {
        // As the worker wires them: the events wrap the log, which tells them its failures.
        LogSink next(platform);
        EventSink sink(platform, next);
        next.TellFailuresTo(sink.LogRules());
        ReportMessage(sink, MessageKind::kOther, 0, "one\n");
        ReportMessage(sink, MessageKind::kOther, 0, "two\n");
        EXPECT_EQ(Take(fake), std::vector<Given>{failed});
        sink.LoadBegins();
        ReportMessage(sink, MessageKind::kOther, 0, "three\n");
        EXPECT_EQ(Take(fake), std::vector<Given>{failed});
    }
    LogSink unwatched(platform);
    ReportMessage(unwatched, MessageKind::kOther, 0, "four\n");
    EXPECT_TRUE(Take(fake).empty());
}

// The worker as the service and a console run have it: in simulated time, each
// kind's event from the real worker, one failure event per task and schedule.
class WorkerEventsTest : public ::testing::Test {
protected:
    WorkerEventsTest() {
        fake_.executablePath = dir_.File("morvane.exe");
        ini_ = dir_.File("morvane.ini");
    }

    // The worker on the fake, until the run's stop is requested.
    uint32_t RunTheWorker() { return RunWorker(WorkerRun{run_.platform, run_.stop, NoWorkerStatus()}); }

    void Save(const std::string& content, uint64_t stamp) {
        WriteFile(ini_, content);
        fake_.fileTimes[ini_] = FileTimes{stamp, stamp, stamp};
    }

    TempDir dir_;
    FakePlatform fake_;
    TestRun run_{fake_.Interfaces()};
    ScopedLog log_;
    std::string ini_;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Phase by phase: each phase changes something, then the worker runs until the phase's
// condition holds (its waits end one by one); the phase's events are those written
// meanwhile.
TEST_F(WorkerEventsTest, EachKindWithItsIdentifierAndOneFailurePerTaskAndSchedule) {
    const std::string refused = "unit=60\n+task=5\n+task=B,0,failing.cmd\n";
    const Given warning = {101, EventLevel::kWarning, "No delay time : in command [5]"};
    const Given loaded = {100, EventLevel::kInformation,
                          "Schedule loaded : file [" + ini_ + "] unit [60] tasks [1]" +
                              DigestsPart(refused, VariantDigestOf(60, {{"B", "0", "0", dir_.File("failing.cmd")}}))};
    const Given failed = {200, EventLevel::kError,
                          "Execute error : file [" + dir_.File("failing.cmd") + "] : [Access is denied.]"};
    auto failures = [this] { return Count(log_.Text(), "Execute error"); };
    // The schedule loaded again during the phase.
    auto newLoad = [&] {
        for (const FakeEvent& event : fake_.events) {
            if (event.id == 100) return true;
        }
        return false;
    };
    struct Phase {
        const char* name;
        std::function<void()> change;  // before the phase's waits
        std::function<bool()> done;
        std::vector<Given> expected;
    };
    size_t failuresBefore = 0;
    const std::vector<Phase> phases = {
        {"three failed starts of a run-once task", nullptr, [&] { return failures() >= 3; },
         {warning, loaded, failed}},
        {"the file saved again unchanged, within the minute, and two more failures",
         [&] {
             failuresBefore = failures();
             Save(refused, 2);
         },
         [&] { return newLoad() && failures() >= failuresBefore + 2; }, {loaded, failed}},
        {"the task starts", [&] { fake_.Heal(FakeCall::StartProcess); }, [&] { return fake_.started.size() == 1; },
         {}},
        {"the file loses its tasks", [&] { Save("unit=60\n", 3); }, newLoad,
         {{100, EventLevel::kInformation,
           "Schedule loaded : file [" + ini_ + "] unit [60] tasks [0]" + DigestsPart("unit=60\n", VariantDigestOf(60, {}))},
          {103, EventLevel::kWarning,
           "Schedule emptied : file [" + ini_ + "] tasks [0] where the previous load had [1]"}}},
        // (a reload's run-once task runs only when it is one kept from before that has not run)
        {"the refused entry again, over a minute after it was given",
         [&] {
             fake_.now += 60;
             Save(refused, 4);
         },
         newLoad, {warning, loaded}},
    };
    Save(refused, 1);
    fake_.Fail(FakeCall::StartProcess, 5);
    std::vector<std::vector<Given>> given;
    size_t phase = 0;
    int waits = 0;
    fake_.onSleep = [&](uint32_t) {
        if (phase >= phases.size()) return;
        if (++waits > 200) {  // a phase that never ends fails the test, not the run
            ADD_FAILURE() << "phase \"" << phases[phase].name << "\" did not end";
            run_.stop.Request();
            return;
        }
        if (!phases[phase].done()) return;
        given.push_back(Take(fake_));
        waits = 0;
        if (++phase == phases.size()) {
            run_.stop.Request();
        } else if (phases[phase].change) {
            phases[phase].change();
        }
    };
    ScopedConsole console;  // in console mode too, and nothing more is shown
    EXPECT_EQ(RunTheWorker(), 0u);
    EXPECT_EQ(console.Text().find("Schedule"), std::string::npos);
    ASSERT_EQ(given.size(), phases.size());
    for (size_t i = 0; i < phases.size(); ++i) {
        SCOPED_TRACE(phases[i].name);
        EXPECT_EQ(given[i], phases[i].expected);
    }
}

}  // namespace

namespace {

// The heartbeat in simulated time: every hour after the load, with the counts since
// the last one; a reload half-way keeps its count, so the second still comes an hour
// after the first, not an hour after the reload. The job's first start fails.
TEST_F(WorkerEventsTest, HeartbeatEveryHourWithItsCountsAndAReloadKeepsItsCount) {
    const std::string first = "unit=1\nheartbeat=1\n+task=1700,0,job.cmd\n";
    const std::string second = "unit=1\nheartbeat=1\n+task=1700,0,job.cmd\n// edited\n";
    const std::string variant = VariantDigestOf(1, {{"P", "1700", "0", dir_.File("job.cmd")}});
    auto beat = [&](const std::string& text, int starts, int failed) {
        return "Heartbeat : file [" + ini_ + "] digest [" + Sha256Hex(text) + "] variant [" + variant +
               "] tasks [1] starts [" + std::to_string(starts) + "] ends other than 0 [0] skips [0] failed starts [" +
               std::to_string(failed) + "]";
    };
    Save(first, 1);
    fake_.Fail(FakeCall::StartProcess, 2, 1);
    const int64_t start = fake_.now;
    bool reloaded = false;
    std::vector<std::pair<int64_t, std::string>> beats;
    // Each wait's events were given in the pass before it: when the wait began.
    fake_.onSleep = [&](uint32_t seconds) {
        for (const Given& event : Take(fake_)) {
            if (event.id == 110) {
                EXPECT_EQ(event.level, EventLevel::kInformation);
                beats.emplace_back(fake_.now - seconds - start, event.text);
            }
        }
        if (!reloaded && fake_.now - start >= 5000) {
            reloaded = true;
            Save(second, 2);
        }
        if (fake_.now - start > 3 * 3600 + 120) run_.stop.Request();
    };
    EXPECT_EQ(RunTheWorker(), 0u);
    // The job's starts: 0 (failed), 1700, 3400 | 5100, 6800 | 8500, 10200; the beats fall between.
    const std::vector<std::pair<int64_t, std::string>> expected = {
        {3600, beat(first, 2, 1)}, {7200, beat(second, 2, 0)}, {10800, beat(second, 2, 0)}};
    EXPECT_EQ(beats, expected);
}

// The digests of a load: files whose bytes differ but that run the same tasks have
// the same variant digest, and the same bytes read as two computers differ in it.
TEST_F(WorkerEventsTest, VariantDigestIsWhatRunsWhateverLinesGaveIt) {
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool sameVariant;
    };
    const std::vector<Case> cases = {
        {"a comment, blanks and line ends", "unit=60\n+task=5,1,job.cmd\n",
         "// nightly\r\nunit = 60\r\n+task=5,1,job.cmd\r\n", true},
        {"a condition for another computer", "unit=60\n+task=5,1,job.cmd\n",
         "unit=60\n#ifdef OTHERBOX\n+task=9,0,other.cmd\n#endif\n+task=5,1,job.cmd\n", true},
        {"a reference", "dir=x\nunit=60\n+task=5,1,job.cmd\n", "unit=60\nname=job\n+task=5,1,%%name%%.cmd\n", true},
        {"the same tasks in the other order", "unit=60\n+task=5,1,a.cmd\n+task=5,1,b.cmd\n",
         "unit=60\n+task=5,1,b.cmd\n+task=5,1,a.cmd\n", false},
        {"another unit, the same seconds", "unit=60\n+task=5,1,job.cmd\n", "unit=30\n+task=10,2,job.cmd\n", false},
        {"one task's delay", "unit=60\n+task=5,1,job.cmd\n", "unit=60\n+task=5,2,job.cmd\n", false},
        {"a periodic and a run-once task", "unit=60\n+task=I,0,job.cmd\n", "unit=60\n+task=B,0,job.cmd\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        TaskTable a(sink, run_.platform, run_.clock);
        TaskTable b(sink, run_.platform, run_.clock);
        WriteFile(ini_, c.a);
        ASSERT_TRUE(a.Load(ini_.c_str(), false));
        WriteFile(ini_, c.b);
        ASSERT_TRUE(b.Load(ini_.c_str(), false));
        EXPECT_EQ(std::string(a.FileDigest()), Sha256Hex(c.a));
        EXPECT_EQ(std::string(b.FileDigest()), Sha256Hex(c.b));
        EXPECT_EQ(std::string(a.VariantDigest()) == b.VariantDigest(), c.sameVariant);
    }
    // The form the README gives.
    RecordingSink sink;
    TaskTable table(sink, run_.platform, run_.clock);
    WriteFile(ini_, "unit=60\n+task=5,1,job.cmd\n+task=B,2,\"x.exe \\\"a b\\\"\"\n");
    ASSERT_TRUE(table.Load(ini_.c_str(), false));
    EXPECT_EQ(std::string(table.VariantDigest()),
              VariantDigestOf(60, {{"P", "300", "60", dir_.File("job.cmd")}, {"B", "0", "120", dir_.File("x.exe") + " \"a b\""}}));
}

}  // namespace

// The configuration reader through real files: tokens, entries, references,
// directives, file opening, and the key index behind the lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "config/condition_stack.h"
#include "config/config_messages.h"
#include "config/config_reader.h"
#include "config/key_index.h"
#include "foundation/base_path.h"
#include "foundation/control_mask.h"
#include "platform/text_encoding.h"
#include "support/allocation_faults.h"
#include "support/fake_text_encoding.h"
#include "support/fake_platform.h"
#include "support/recording_sink.h"
#include "support/test_files.h"
#include "support/test_platform.h"

#if !defined(_WIN32)
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

// Equality takes in both fields, so comparing two vectors of entries checks order, repeated keys
// and values at once. A test that lists its expected entries therefore also pins the order in
// which the reader stored them.
struct Entry {
    std::string key;
    std::string value;
    bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Entry. Without it a failed comparison would print the raw bytes of the two strings instead of
// key and value.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{" << entry.key << " = " << entry.value << "}";
}

// Pairs the two parallel lists by index. The count check does not end the function, so when the
// lists differ the test fails but the loop still runs as far as the keys go.
std::vector<Entry> EntriesOf(const ConfigReader& reader) {
    std::vector<Entry> entries;
    EXPECT_EQ(reader.Keys().Count(), reader.Values().Count());
    for (int i = 0; i < reader.Keys().Count(); ++i) {
        entries.push_back({reader.Keys().CStr(i), reader.Values().CStr(i)});
    }
    return entries;
}

// Copies the list into strings, so that tests can compare it with a vector in one step, order and
// repeats included.
std::vector<std::string> NamesOf(const TextList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.CStr(i));
    return names;
}

std::string Repeat(char c, size_t count) {
    return std::string(count, c);
}

// Every test reads a real file, through the fake platform, and keeps the messages
// in memory. A log file of its own and console mode catch any message written past
// the sink.
class ConfigReaderTest : public ::testing::Test {
protected:
    // Runs after each test body while the members still live, so even a test that checks no
    // messages itself is held to these rules: nothing on the console, nothing in the log file, and
    // nothing in the sink but reader messages and check warnings.
    void TearDown() override {
        EXPECT_EQ(console_.Text(), "") << "the reader must write to its sink only";
        EXPECT_EQ(log_.Text(), "") << "the reader must write to its sink only";
        for (const RecordedMessage& message : sink_.messages) {
            if (message.kind == MessageKind::kCheckWarning) continue;
            EXPECT_EQ(message.kind, MessageKind::kReader) << message.text;
        }
    }

    // The texts of the messages from the index'th on that the log would hold:
    // all but what only a check shows.
    std::string LoggedFrom(size_t index) const {
        // Takes an index, not the whole sink, because one test may run many readers against the
        // same sink. The caller notes the size of the message list before a load and gets back
        // what came after it, joined into one string.
        std::string text;
        for (size_t i = index; i < sink_.messages.size(); ++i) {
            if (sink_.messages[i].kind != MessageKind::kCheckWarning) text += sink_.messages[i].text;
        }
        return text;
    }
    // The same for what only a check shows, each with its line.
    std::string CheckWarningsFrom(size_t index) const {
        std::string text;
        for (size_t i = index; i < sink_.messages.size(); ++i) {
            const RecordedMessage& message = sink_.messages[i];
            if (message.kind == MessageKind::kCheckWarning) text += std::to_string(message.line) + ": " + message.text;
        }
        return text;
    }

    // Loads content as the configuration file into reader_.
    void LoadText(const std::string& content) { ASSERT_EQ(LoadInto(reader_, content), ""); }

    // Loads content into reader and returns the texts of the messages the load sent.
    std::string LoadInto(ConfigReader& reader, const std::string& content) {
        // Each load writes the same file name, so the cases of a table follow one another through
        // one path, each with its own content.
        const std::string path = dir_.File("morvane.ini");
        WriteFile(path, content);
        // Marks where this load's messages begin. Only the logged ones are returned; check
        // warnings are left out, so a test that cares for them must take its own mark and call
        // CheckWarningsFrom.
        const size_t before = sink_.messages.size();
        // A load with refused lines or directives still gives 1. Only a file that is not read at
        // all gives 0, so tests of such files call Load themselves instead of coming through here.
        EXPECT_EQ(reader.Load(path.c_str()), 1);
        return LoggedFrom(before);
    }

    // The order of these members matters, as C++ initialises them in the order declared:
    // interfaces_ is made from platform_, and reader_ from sink_ and interfaces_. Destruction runs
    // the other way, so the reader goes before the things it was given.
    FakePlatform platform_;
    const Platform interfaces_ = platform_.Interfaces();
    TempDir dir_;
    ScopedLog log_;
    ScopedConsole console_;
    RecordingSink sink_;
    ConfigReader reader_{sink_, interfaces_};
};

// ---------------------------------------------------------------- tokens

struct TokenCase {
    const char* name;
    std::string source;
    // Passed to ReadToken as the size of the destination, so it must not exceed the 128 bytes of
    // the buffer the test sets aside.
    int size;
    // 0 stands for no stop character of its own; blanks and control characters then end the token.
    char stop;
    std::string token;
    // Offset in source of the pointer ReadToken returns, that is, the first character it did not
    // consume. For "abc def" it is 3, the blank itself.
    size_t stoppedAt;
};

// Two rows show rules that are easy to lose. In a\"b c" d the backslash stands outside quotes, so
// it is kept and the quote opens a stretch: the token is a\b c and reading stops at offset 7. With
// size 4, "abcdef gh" keeps only abc but stops at 6, so the caller goes on after the whole token
// and does not take "def" for the next one.
TEST(ReadTokenTest, FollowsTheQuotingAndStopRules) {
    const std::vector<TokenCase> cases = {
        {"space ends a token", "abc def", 128, 0, "abc", 3},
        {"stop character ends a token", "key=value", 128, '=', "key", 3},
        {"quotes group blanks", "\"a b\" c", 128, 0, "a b", 5},
        {"stop character copied inside quotes", "\"a=b\"=c", 128, '=', "a=b", 5},
        {"quotes may open mid-token", "ab\"c d\"e f", 128, 0, "abc de", 8},
        {"backslash-quote inside quotes", "\"say \\\"hi\\\"\" x", 128, 0, "say \"hi\"", 12},
        {"other backslashes are kept", "\"a\\b\"", 128, 0, "a\\b", 5},
        {"backslash-quote outside quotes opens a stretch", "a\\\"b c\" d", 128, 0, "a\\b c", 7},
        {"unterminated quote runs to the end", "\"a b", 128, 0, "a b", 4},
        {"tab ends a value", "ab\tcd", 128, 0, "ab", 2},
        {"tab ends a quoted value too", "\"ab\tcd\"", 128, 0, "ab", 3},
        {"line feed stops inside quotes", "\"ab\ncd\"", 128, 0, "ab", 3},
        {"carriage return stops", "ab\r\n", 128, 0, "ab", 2},
        {"other control characters stop", "a\x01z", 128, 0, "a", 1},
        {"high bytes are ordinary", "\xe9\x80\xff x", 128, 0, "\xe9\x80\xff", 3},
        {"empty source", "", 128, 0, "", 0},
        {"quotes alone give an empty token", "\"\" x", 128, 0, "", 2},
        {"size - 1 kept, the rest consumed", "abcdef gh", 4, 0, "abc", 6},
        {"size 1 keeps nothing", "abc", 1, 0, "", 3},
    };
    for (const TokenCase& c : cases) {
        char destination[128];
        // Filled with a byte that is not zero, so that the terminator can only come from
        // ReadToken. In a zeroed buffer a missing terminator would go unseen.
        std::memset(destination, 'Z', sizeof destination);
        const char* stopped = ConfigReader::ReadToken(c.source.c_str(), destination, c.size, c.stop);
        EXPECT_EQ(std::string(destination), c.token) << c.name;
        EXPECT_EQ(static_cast<size_t>(stopped - c.source.c_str()), c.stoppedAt) << c.name;
    }
}

// By the size - 1 rule, 1022 kept characters mean a read size of 1023. The other 478 of the 1500
// are consumed but not stored, so the pointer returned stands on the terminator.
TEST(ReadTokenTest, ValueReadKeeps1022Characters) {
    const std::string source = Repeat('v', 1500);
    char value[kValueSize];
    const char* stopped = ConfigReader::ReadToken(source.c_str(), value, kValueReadSize, 0);
    EXPECT_EQ(std::strlen(value), 1022u);
    EXPECT_EQ(*stopped, '\0');
}

// The extra character may be mixed with blanks in any order: " ( (x" skips 4. An extra of 0 means
// none, and it must not match the terminator of the text: the empty text skips 0 instead of
// running past its end.
TEST(SkipBlanksTest, SkipsSpacesTabsAndTheExtraCharacter) {
    const struct {
        const char* text;
        char extra;
        size_t skipped;
    } cases[] = {
        {"  \t x", 0, 4}, {"x  ", 0, 0}, {"", 0, 0}, {"(( x", '(', 3}, {" ( (x", '(', 4}, {"(x", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<size_t>(ConfigReader::SkipBlanks(c.text, c.extra) - c.text), c.skipped) << c.text;
    }
}

// ---------------------------------------------------------------- entries

struct LoadCase {
    const char* name;
    std::string content;
    std::vector<Entry> entries;
};

class ConfigEntriesTest : public ConfigReaderTest {
protected:
    // Each case gets a reader of its own, since entries and defined names of an earlier case would
    // change the next one. The empty string asks for no logged message; check warnings, which some
    // of these contents cause, are not looked at here.
    void ExpectEntries(const std::vector<LoadCase>& cases) {
        for (const LoadCase& c : cases) {
            ConfigReader reader(sink_, interfaces_);
            EXPECT_EQ(LoadInto(reader, c.content), "") << c.name;
            EXPECT_EQ(EntriesOf(reader), c.entries) << c.name;
        }
    }
};

// A '+' before the key is taken off and the entry is added at the end; a plain key replaces the
// value of the first equal key, or is added when there is none. So "+task=a", "+task=b", "task=c"
// leave c and b, in that order. A line gives an entry only when '=' follows the key after blanks
// at most, which is why "k v=1" gives none.
TEST_F(ConfigEntriesTest, LinesBecomeEntries) {
    ExpectEntries(
        {
            {"plus keys repeat", "+task=a\n+task=b\n", {{"task", "a"}, {"task", "b"}}},
            {"plain keys replace in place", "task=a\nother=1\ntask=b\n", {{"task", "b"}, {"other", "1"}}},
            {"plain key replaces the first of repeated ones", "+task=a\n+task=b\ntask=c\n",
             {{"task", "c"}, {"task", "b"}}},
            {"plus entries do not change which is first", "task=a\n+task=b\ntask=c\n",
             {{"task", "c"}, {"task", "b"}}},
            {"keys match case", "Task=a\ntask=b\n", {{"Task", "a"}, {"task", "b"}}},
            {"value ends at a blank", "key = some words\n", {{"key", "some"}}},
            {"quoted value keeps blanks", "key = \"some words\"\n", {{"key", "some words"}}},
            {"backslash-quote in a quoted value", "k=\"a \\\"q\\\" b\"\n", {{"k", "a \"q\" b"}}},
            {"tab ends a value", "k=a\tb\n", {{"k", "a"}}},
            {"blanks around key and value", " \t k \t = \t v  \n", {{"k", "v"}}},
            {"quoted key", "\"a b\"=1\n", {{"a b", "1"}}},
            {"empty value", "k=\n", {{"k", ""}}},
            {"empty key", "=v\n", {{"", "v"}}},
            {"carriage return ends a value", "k=v\r\nn=2\r\n", {{"k", "v"}, {"n", "2"}}},
            {"no line feed at the end", "k=v", {{"k", "v"}}},
            {"comment lines", "// c=1\n   //d=2\n/x=3\n", {{"/x", "3"}}},
            {"lines without '=' after the key", "no equals\nk v=1\n\n   \n", {}},
            {"section headers", "[main]\nunit=60\n", {{"unit", "60"}}},
            {"semicolon lines", ";comment\n;x=1\n", {{";x", "1"}}},
            {"high bytes", "k\xe9=\xe9t\xe9\n", {{"k\xe9", "\xe9t\xe9"}}},
            {"key keeps 127 characters", Repeat('k', 200) + "=v\n", {{Repeat('k', 127), "v"}}},
        });
}

// The line is 2 + 1021 = 1023 characters, then "b=" and 475 more, 1500 in all. A reader that took
// long lines in pieces of 1023 would find "b=yyy..." at the start of the second piece and store it
// as an entry. The message shows the first 40 characters, "a=" and 38 times x.
TEST_F(ConfigReaderTest, LineOf1500CharactersIsRefusedWhole) {
    EXPECT_EQ(LoadInto(reader_, "a=" + Repeat('x', 1021) + "b=" + Repeat('y', 475) + "\nc=3\n"),
              "Line too long error : a=" + Repeat('x', 38) + "...\n");
    EXPECT_EQ(EntriesOf(reader_), (std::vector<Entry>{{"c", "3"}}));
}

// A reader that keeps its own record instead of storing.
class RecordingReader : public ConfigReader {
public:
    // Hands both arguments on unchanged, so loading works as in the base class and only the last
    // step, what happens to a finished entry, differs.
    RecordingReader(MessageSink& sink, const Platform& platform) : ConfigReader(sink, platform) {}
    // Does not call the base version, so nothing is stored: Keys() stays empty, and references in
    // later lines find no key.
    void OnEntry(const char* key, const char* value) override { seen.push_back({key, value}); }
    std::vector<Entry> seen;
};

// The '+' is still on the key when OnEntry gets it, so telling a repeated key from a plain one is
// left to the override. b comes through as %%a%% because this reader stored no a to put in its
// place. The line inside #if 0 does not reach OnEntry at all.
TEST_F(ConfigReaderTest, OnEntrySeesEveryReadLineAfterExpansion) {
    const std::string path = dir_.File("morvane.ini");
    WriteFile(path, "+a=1\n#if 0\nskipped=1\n#endif\nb=%%a%%\n");
    RecordingReader reader(sink_, interfaces_);
    ASSERT_EQ(reader.Load(path.c_str()), 1);
    EXPECT_EQ(reader.seen, (std::vector<Entry>{{"+a", "1"}, {"b", "%%a%%"}}));
    EXPECT_EQ(reader.Keys().Count(), 0);
}

// ---------------------------------------------------------------- references

TEST_F(ConfigEntriesTest, ReferencesAreReplacedInValues) {
    // Three references to these 500 characters would make 1500, of which the value keeps 1023.
    // Another row shows that the scan goes on at the start of what it put in: with p=%% the value
    // %%p%%ab%% first becomes %%ab%%, which is then a reference itself and gives AB. The same rule
    // lets a=%%b%%, stored before b was known, resolve later through c=%%a%%.
    const std::string full = Repeat('x', 500);
    ExpectEntries(
        {
            {"replaced in place", "a=1\nb=x%%a%%y\n", {{"a", "1"}, {"b", "x1y"}}},
            {"unknown name left as written", "b=%%zz%%\n", {{"b", "%%zz%%"}}},
            {"later key unknown when read", "b=%%a%%\na=1\n", {{"b", "%%a%%"}, {"a", "1"}}},
            {"left to right, all of them", "a=1\nb=2\nc=%%a%%-%%b%%-%%a%%\n", {{"a", "1"}, {"b", "2"}, {"c", "1-2-1"}}},
            {"unknown then known", "a=1\nc=x%%zz%%y%%a%%\n", {{"a", "1"}, {"c", "x%%zz%%y1"}}},
            // The scan resumes on the second '%' of the unknown name's closing pair,
            // so a reference written directly after it is not seen.
            {"known directly after unknown", "a=1\nc=%%zz%%%%a%%\n", {{"a", "1"}, {"c", "%%zz%%%%a%%"}}},
            {"brought in by a replacement", "a=%%b%%\nb=2\nc=%%a%%\n", {{"a", "%%b%%"}, {"b", "2"}, {"c", "2"}}},
            {"replacement forms a new reference", "p=%%\nab=AB\nc=%%p%%ab%%\n",
             {{"p", "%%"}, {"ab", "AB"}, {"c", "AB"}}},
            {"first equal key's value", "+a=1\n+a=2\nc=%%a%%\n", {{"a", "1"}, {"a", "2"}, {"c", "1"}}},
            {"replaced value is the current one", "a=1\na=2\nc=%%a%%\n", {{"a", "2"}, {"c", "2"}}},
            {"names match case", "a=1\nc=%%A%%\n", {{"a", "1"}, {"c", "%%A%%"}}},
            {"keys are never expanded", "a=1\n%%a%%=2\n", {{"a", "1"}, {"%%a%%", "2"}}},
            {"single percent signs", "a=1\nc=50%a%\n", {{"a", "1"}, {"c", "50%a%"}}},
            {"pair at the end", "a=1\nc=x%%\n", {{"a", "1"}, {"c", "x%%"}}},
            {"name running to the end", "a=1\nc=x%%a\n", {{"a", "1"}, {"c", "x%%a"}}},
            {"cut to 1023 characters", "a=" + full + "\nb=%%a%%%%a%%%%a%%\n", {{"a", full}, {"b", Repeat('x', 1023)}}},
        });
}

TEST_F(ConfigReaderTest, ExpandReferenceNeverWritesPastItsBuffer) {
    LoadText("a=12345678\n");
    // The text takes exactly 8 bytes with its terminator. Expansion would make 12345678yz, which
    // does not fit, so it is cut to 7 characters and a zero. The bytes from index 8 on are marked
    // with '#', so one written too far shows at buffer[8].
    char buffer[16] = "%%a%%yz";
    std::memset(buffer + 8, '#', sizeof buffer - 8);
    EXPECT_TRUE(reader_.ExpandReference(buffer, 8));
    EXPECT_EQ(std::string(buffer), "1234567");
    EXPECT_EQ(buffer[8], '#');

    // Here the replacement fits and the text after it does not: ab12345678cd needs 13 bytes, the
    // size given is 12, so the last character goes. The buffer is larger than the size passed,
    // which leaves room to notice that the size is what counts.
    char tail[16] = "ab%%a%%cd";
    EXPECT_TRUE(reader_.ExpandReference(tail, 12));
    EXPECT_EQ(std::string(tail), "ab12345678c");
    // The result is true when a reference was replaced and false when none is left that can be. A
    // caller repeating the call stops on false.
    EXPECT_FALSE(reader_.ExpandReference(tail, 12));
}

struct LoopCase {
    const char* name;
    std::string content;
    std::vector<Entry> entries;
    std::string log;
};

// A circle needs a stored value that brings the reference back. In the first case a=%%a%% is
// stored as written, since a is not yet a key; only b, read after it, replaces a by itself until
// the bound. The loop costs only its own line a message: the value is stored as it then stands,
// and the next line is read as usual.
TEST_F(ConfigReaderTest, CircularReferencesStopAtTheBound) {
    std::string many;
    // 204 references of 5 characters make 1020, and with "v=" the line has 1022, still within the
    // 1023 a line may hold. Each goes through b, c, d, e to 1, five replacements, so 204 * 5 =
    // 1020.
    for (int i = 0; i < 204; ++i) many += "%%a%%";
    const std::vector<LoopCase> cases = {
        {"a value bringing itself back", "a=%%a%%\nb=%%a%%\nc=ok\n",
         {{"a", "%%a%%"}, {"b", "%%a%%"}, {"c", "ok"}}, "Reference loop error : key [b] : [%%a%%]\n"},
        {"two values in a circle", "a=%%b%%\nb=%%a%%\nc=x%%a%%\n",
         {{"a", "%%b%%"}, {"b", "%%b%%"}, {"c", "x%%b%%"}}, "Reference loop error : key [c] : [x%%b%%]\n"},
        // 204 references, each bringing in four more in turn: 1020 replacements, just below the bound.
        {"many references below the bound", "a=%%b%%\nb=%%c%%\nc=%%d%%\nd=%%e%%\ne=1\nv=" + many + "\n",
         {{"a", "%%b%%"}, {"b", "%%c%%"}, {"c", "%%d%%"}, {"d", "%%e%%"}, {"e", "1"}, {"v", Repeat('1', 204)}}, ""},
    };
    for (const LoopCase& c : cases) {
        ConfigReader reader(sink_, interfaces_);
        EXPECT_EQ(LoadInto(reader, c.content), c.log) << c.name;
        EXPECT_EQ(EntriesOf(reader), c.entries) << c.name;
    }
}

// A value may take 1023 replacements; the 1024th is refused, even when it is the last
// one needed. Each %%a%% takes six (a to f, then 1), %%c%% four, %%d%% three.
TEST_F(ConfigReaderTest, ReferencesTakeAtMost1023Replacements) {
    // Each value refers to a key defined on a later line, so it is stored unresolved and the whole
    // chain is walked when v is read. Putting the lines in reverse order would resolve each one at
    // once and leave one replacement for every reference in v.
    const std::string chain = "a=%%b%%\nb=%%c%%\nc=%%d%%\nd=%%e%%\ne=%%f%%\nf=1\n";
    const std::vector<Entry> chainEntries = {{"a", "%%b%%"}, {"b", "%%c%%"}, {"c", "%%d%%"},
                                             {"d", "%%e%%"}, {"e", "%%f%%"}, {"f", "1"}};
    std::string sixEach;
    // 170 references at six replacements each make 1020. Adding %%d%% gives 1023, the most a value
    // may take; adding %%c%% gives 1024.
    for (int i = 0; i < 170; ++i) sixEach += "%%a%%";
    const std::string ones = Repeat('1', 171);
    // Both lists end alike: v holds 171 ones in the refused case too, because the value is already
    // complete when the bound is met. Only the message tells the two cases apart.
    std::vector<Entry> taken = chainEntries, refused = chainEntries;
    taken.push_back({"v", ones});
    refused.push_back({"v", ones});
    const std::vector<LoopCase> cases = {
        {"1023 replacements", chain + "v=" + sixEach + "%%d%%\n", taken, ""},
        {"1024 replacements", chain + "v=" + sixEach + "%%c%%\n", refused,
         "Reference loop error : key [v] : [" + ones + "]\n"},
    };
    for (const LoopCase& c : cases) {
        ConfigReader reader(sink_, interfaces_);
        EXPECT_EQ(LoadInto(reader, c.content), c.log) << c.name;
        EXPECT_EQ(EntriesOf(reader), c.entries) << c.name;
    }
}

// ---------------------------------------------------------------- directives

struct DirectiveCase {
    const char* name;
    std::string content;
    // Only keys are compared, not values, so each branch in a case sets a key of its own to show
    // which one was read.
    std::vector<std::string> keys;
    std::string log;
};

class ConfigDirectivesTest : public ConfigReaderTest {
protected:
    // A reader for each case, so a name defined or a level left open in one case has no effect on
    // the next. The message is compared first, then the keys that got through the conditions.
    void ExpectDirectives(const std::vector<DirectiveCase>& cases) {
        for (const DirectiveCase& c : cases) {
            ConfigReader reader(sink_, interfaces_);
            EXPECT_EQ(LoadInto(reader, c.content), c.log) << c.name;
            EXPECT_EQ(NamesOf(reader.Keys()), c.keys) << c.name;
        }
    }
};

TEST_F(ConfigDirectivesTest, ConditionsSelectLines) {
    // The computer's name counts as a defined name, so defined(HOST1) holds in each case without a
    // #define. Two rows pin how operators bind: 1 || 0 && 0 holds, where reading from left to
    // right would give (1 || 0) && 0 and fail; 0 && 1 || 1 holds, where a closer || would give 0
    // && (1 || 1) and fail.
    platform_.computerName = "HOST1";
    ExpectDirectives(
        {
            {"1 selects", "#if 1\na=1\n#endif\nb=2\n", {"a", "b"}, ""},
            {"0 skips", "#if 0\na=1\n#endif\nb=2\n", {"b"}, ""},
            {"defined name", "#define X\n#if defined(X)\na=1\n#endif\n", {"a"}, ""},
            {"defined matches ignoring case", "#define x\n#if defined(X)\na=1\n#endif\n", {"a"}, ""},
            {"defined upper-cases the asked name", "#define X\n#if defined(x)\na=1\n#endif\n", {"a"}, ""},
            {"undefined name", "#if defined(X)\na=1\n#endif\n", {}, ""},
            {"not defined", "#if !defined(X)\na=1\n#endif\n", {"a"}, ""},
            {"not defined, but it is", "#define X\n#if !defined(X)\na=1\n#endif\n", {}, ""},
            {"blanks inside defined", "#define X\n#if defined ( X )\na=1\n#endif\n", {"a"}, ""},
            {"define takes one word", "#define X Y\n#if defined(Y)\na=1\n#endif\n", {}, ""},
            {"computer name", "#if defined(HOST1)\na=1\n#endif\n", {"a"}, ""},
            {"computer name in lower case", "#if defined(host1)\na=1\n#endif\n", {"a"}, ""},
            {"other computer", "#if defined(HOST2)\na=1\n#endif\n", {}, ""},
            {"chain takes the first that holds", "#if 0\na=1\n#elif 1\nb=2\n#else\nc=3\n#endif\n", {"b"}, ""},
            {"chain: first branch wins", "#if 1\na=1\n#elif 1\nb=2\n#else\nc=3\n#endif\n", {"a"}, ""},
            {"chain: else when none holds", "#if 0\na=1\n#elif 0\nb=2\n#else\nc=3\n#endif\n", {"c"}, ""},
            {"chain of computers",
             "#if defined(HOST0)\na=1\n#elif defined(HOST1)\nb=2\n#elif 1\nc=3\n#else\nd=4\n#endif\n", {"b"}, ""},
            {"inner #if of a skipped branch stays skipped", "#if 0\n#if 1\na=1\n#endif\nb=2\n#endif\nc=3\n",
             {"c"}, ""},
            {"nested chain", "#if 1\n#if 0\na=1\n#else\nb=2\n#endif\nc=3\n#endif\nd=4\n", {"b", "c", "d"}, ""},
            {"blanks before '#'", "  \t#if 0\na=1\n  #endif\nb=2\n", {"b"}, ""},
            {"defined without parentheses", "#define X\n#if defined X\na=1\n#endif\n", {"a"}, ""},
            {"a comment after the condition", "#if 1 // always\na=1\n#endif // end\n", {"a"}, ""},
            {"comments after #else and #endif", "#if 0\n#else // all others\nb=2\n#endif // WEB\n", {"b"}, ""},
            {"either name", "#if defined(HOST0) || defined(HOST1)\na=1\n#endif\n", {"a"}, ""},
            {"either name, the first", "#if defined(HOST1)||defined(HOST0)\na=1\n#endif\n", {"a"}, ""},
            {"neither name", "#if defined(HOST0) || defined(HOST2)\na=1\n#endif\n", {}, ""},
            {"both names", "#define X\n#if defined(X) && defined(HOST1)\na=1\n#endif\n", {"a"}, ""},
            {"only one of both", "#if defined(HOST1) && defined(X)\na=1\n#endif\n", {}, ""},
            {"&& binds closer than ||", "#if 1 || 0 && 0\na=1\n#endif\n", {"a"}, ""},
            {"&& binds closer, the other way", "#if 0 && 1 || 1\na=1\n#endif\n", {"a"}, ""},
            {"|| of two &&", "#if 1 && 0 || 0 && 1\na=1\n#endif\n", {}, ""},
            {"not defined joined", "#if !defined(X) && !defined(HOST2)\na=1\n#endif\n", {"a"}, ""},
            {"not defined with a blank", "#if ! defined(HOST1) || 0\na=1\n#endif\n", {}, ""},
            {"#elif with ||", "#if 0\n#elif defined(HOST0) || defined(HOST1)\nb=2\n#endif\n", {"b"}, ""},
            {"#ifdef a defined name", "#ifdef host1\na=1\n#else\nb=2\n#endif\n", {"a"}, ""},
            {"#ifdef another name", "#ifdef HOST2\na=1\n#else\nb=2\n#endif\n", {"b"}, ""},
            {"#ifndef another name", "#ifndef HOST2 // not there\na=1\n#endif\n", {"a"}, ""},
            {"#ifndef a defined name", "#define X\n#ifndef X\na=1\n#elif 1\nb=2\n#endif\n", {"b"}, ""},
            {"define in a skipped section defines nothing", "#if 0\n#define X\n#endif\n#if defined(X)\na=1\n#endif\n",
             {}, ""},
        });
}

// A condition that does not read to its end is refused, and every branch of its
// block up to its own #endif is skipped.
TEST_F(ConfigDirectivesTest, ConditionsReadWholeOrRefusedWhole) {
    // Set to a name used in many of the refused conditions, so that they would hold if read
    // loosely, for example if everything after the first term were ignored. The refusal then shows
    // as a missing key a.
    platform_.computerName = "WEB02";
    // After a condition that is merely false, #elif 1 would be taken and give b. Keys a, b and c
    // must all be missing, which sets a refused condition apart from a false one, and d shows that
    // the block's own #endif ends the skipping.
    const std::string block = "\na=1\n#elif 1\nb=2\n#else\nc=3\n#endif\nd=4\n";
    ExpectDirectives(
        {
            {"a single bar", "#if defined(WEB03) | defined(WEB02)" + block, {"d"},
             "Condition error : #if defined(WEB03) | defined(WEB02)\n"},
            {"a single ampersand", "#if defined(WEB02) & 1" + block, {"d"}, "Condition error : #if defined(WEB02) & 1\n"},
            {"|| with nothing after it", "#if defined(WEB02) ||" + block, {"d"},
             "Condition error : #if defined(WEB02) ||\n"},
            {"text after the condition", "#if defined(WEB02) web" + block, {"d"},
             "Condition error : #if defined(WEB02) web\n"},
            {"parentheses around a term", "#if (defined(WEB02))" + block, {"d"},
             "Condition error : #if (defined(WEB02))\n"},
            {"no closing parenthesis", "#if defined(WEB02" + block, {"d"}, "Condition error : #if defined(WEB02\n"},
            {"an empty name", "#if defined()" + block, {"d"}, "Condition error : #if defined()\n"},
            {"a plain word", "#if yes" + block, {"d"}, "Condition error : #if yes\n"},
            {"no condition", "#if" + block, {"d"}, "Condition error : #if\n"},
            {"'!' before a word", "#if !anything" + block, {"d"}, "Condition error : #if !anything\n"},
            {"'!' before 1", "#if !1" + block, {"d"}, "Condition error : #if !1\n"},
            {"1 with a tail", "#if 1x" + block, {"d"}, "Condition error : #if 1x\n"},
            {"#ifdef without a name", "#ifdef" + block, {"d"}, "Condition error : #ifdef\n"},
            {"#ifdef with two names", "#ifdef WEB02 WEB03" + block, {"d"}, "Condition error : #ifdef WEB02 WEB03\n"},
            {"#ifndef with a condition", "#ifndef defined(X)" + block, {"d"},
             "Condition error : #ifndef defined(X)\n"},
            {"CR LF line end is no part of it", "#if yes\r\na=1\r\n#endif\r\nd=4\r\n", {"d"},
             "Condition error : #if yes\n"},
            {"a refused #elif keeps the branch taken before it",
             "#if defined(WEB02)\na=1\n#elif web\nb=2\n#else\nc=3\n#endif\nd=4\n", {"a", "d"},
             "Condition error : #elif web\n"},
            {"a refused #elif skips the rest of its block",
             "#if 0\na=1\n#elif web\nb=2\n#elif 1\nc=3\n#else\ne=5\n#endif\nd=4\n", {"d"},
             "Condition error : #elif web\n"},
            {"an inner level of a refused block stays skipped", "#if web\n#if 1\na=1\n#endif\nb=2\n#endif\nd=4\n",
             {"d"}, "Condition error : #if web\n"},
            {"refused inside a skipped section", "#if 0\n#if web\n#endif\n#endif\nd=4\n", {"d"},
             "Condition error : #if web\n"},
            {"#define inside a refused block defines nothing",
             "#if web\n#define X\n#endif\n#ifdef X\na=1\n#endif\nd=4\n", {"d"}, "Condition error : #if web\n"},
        });
}

TEST_F(ConfigDirectivesTest, AFileEndingInsideALevelNamesTheLineThatOpenedIt) {
    ExpectDirectives(
        {
            {"one level", "x=1\n#if 1\na=1\n", {"x", "a"},
             "Condition not closed error : no #endif for the level opened at line 2\n"},
            {"two levels, outermost first", "#if 1\n#if 0\n#endif\n#ifdef X\n#else\nb=2\n", {"b"},
             "Condition not closed error : no #endif for the level opened at line 1\n"
             "Condition not closed error : no #endif for the level opened at line 4\n"},
            {"a refused condition's level", "#if web\na=1\n", {},
             "Condition error : #if web\nCondition not closed error : no #endif for the level opened at line 1\n"},
            {"every level closed", "#if 1\n#endif\na=1\n", {"a"}, ""},
        });
}

// Names are noted whether or not they decide the result: those after ||, those under '!', those of
// #ifdef, #elif and #ifndef, and those inside a skipped section, such as DEEP. They are noted in
// upper case and once only, in the order first met, so WEB03 appears a single time although two
// conditions ask for it.
TEST_F(ConfigReaderTest, EveryNameOfAConditionThatReadsIsTested) {
    TextList tested;
    TextList introduced;
    LoadSettings settings;
    settings.computerName = "";
    // The settings hold plain pointers to the lists, so the lists must outlive the load that fills
    // them.
    settings.testedNames = &tested;
    settings.introducedNames = &introduced;
    reader_.UseSettings(&settings);
    LoadText(
        "#if defined(web02) || defined(WEB03) && !defined(db01)\n#endif\n"
        "#ifdef APP1\n#elif defined APP2\n#endif\n#ifndef WEB03\n#endif\n#if 0\n#if defined(DEEP)\n#endif\n#endif\n");
    EXPECT_EQ(NamesOf(tested), (std::vector<std::string>{"WEB02", "WEB03", "DB01", "APP1", "APP2", "DEEP"}));

    // A condition of many names notes every one, in order.
    TextList many;
    LoadSettings manySettings;
    manySettings.testedNames = &many;
    // The condition grows to 649 characters, well within the 1023 a line may hold, so its length
    // is no reason for a refusal. Its 40 names would go past a small fixed table, if one were used
    // to collect them.
    std::string condition = "#if defined(H0)";
    std::vector<std::string> expected = {"H0"};
    for (int i = 1; i < 40; ++i) {
        // Odd numbers join with || and even ones with && and '!', so both operators and the
        // negation occur many times in one line.
        condition += (i % 2 ? " || defined(H" : " && !defined(H") + std::to_string(i) + ")";
        expected.push_back("H" + std::to_string(i));
    }
    ConfigReader manyReader(sink_, interfaces_);
    manyReader.UseSettings(&manySettings);
    EXPECT_EQ(LoadInto(manyReader, condition + "\n#endif\n"), "");
    EXPECT_EQ(NamesOf(many), expected);
    // Names are noted only when the condition reads to its end. WEB02 stands before the single bar
    // and reads well by itself, yet the list stays empty, so names must be held back until the
    // whole line has been accepted.
    ConfigReader refused(sink_, interfaces_);
    TextList none;
    LoadSettings refusedSettings;
    refusedSettings.testedNames = &none;
    refused.UseSettings(&refusedSettings);
    EXPECT_EQ(LoadInto(refused, "#if defined(WEB02) | defined(WEB03)\n#endif\n"),
              "Condition error : #if defined(WEB02) | defined(WEB03)\n");
    EXPECT_EQ(NamesOf(none), std::vector<std::string>{});
}

// A directive refused this way opens and closes no level, so the line after it is read as before.
// The message shows the text from '#' on with the line's own line feed and adds another, hence the
// two at the end; the last line of a file without a line feed shows one. Lines in a skipped
// section are still checked for words that are no directive.
TEST_F(ConfigDirectivesTest, RefusedDirectivesAreLoggedWithTheirLine) {
    ExpectDirectives(
        {
            {"#endif at depth 0", "#endif\na=1\n", {"a"}, "Ini perse error : #endif\n\n"},
            {"#else at depth 0", "#else\na=1\n", {"a"}, "Ini perse error : #else\n\n"},
            {"#elif at depth 0", "#elif 1\na=1\n", {"a"}, "Ini perse error : #elif 1\n\n"},
            {"an unknown word", "#iff 1\na=1\n", {"a"}, "Ini perse error : #iff 1\n\n"},
            {"an unknown word after blanks", "#  bogus\na=1\n", {"a"}, "Ini perse error : #  bogus\n\n"},
            {"'#' alone", "#\na=1\n#\t\n", {"a"}, "Ini perse error : #\n\nIni perse error : #\t\n\n"},
            {"a known word in another case at depth 0", "#ENDIF\na=1\n", {"a"}, "Ini perse error : #ENDIF\n\n"},
            {"text from '#' on", "   #endif\n", {}, "Ini perse error : #endif\n\n"},
            {"no line feed at the end", "#endif", {}, "Ini perse error : #endif\n"},
            {"refused inside a skipped section", "#if 0\n#bogus\n#endif\n", {}, "Ini perse error : #bogus\n\n"},
            {"one #endif too many", "#if 1\n#endif\n#endif\na=1\n", {"a"}, "Ini perse error : #endif\n\n"},
        });
}

// Blanks between the '#' and the word are passed over, as C passes them over.
TEST_F(ConfigDirectivesTest, BlanksAfterTheHashAreReadAsInC) {
    // PROD is not defined for this computer, so a directive passed over because of its blanks
    // would let prod=1 through. In the last row "#  if 1" and 1018 blanks make 1025 characters:
    // the line is too long, and its block is skipped with its #else although the condition is 1.
    platform_.computerName = "WEB07";
    ExpectDirectives(
        {
            {"a block for another computer is skipped", "#  if defined(PROD)\nprod=1\n#  endif\nd=4\n", {"d"}, ""},
            {"a block for this computer is read", "#  if defined(WEB07)\nweb=1\n#endif\nd=4\n", {"web", "d"}, ""},
            {"tabs and blanks in every directive",
             "#\tifdef PROD\na=1\n# \telif defined(WEB07)\nb=2\n#   else\nc=3\n#\t endif\nd=4\n", {"b", "d"}, ""},
            {"#ifndef", "# ifndef PROD\na=1\n# endif\n", {"a"}, ""},
            {"#define", "#  define PROD\n#if defined(PROD)\na=1\n#endif\n", {"a"}, ""},
            {"a refused condition shows its blanks", "#  if PROD\na=1\n#  endif\nd=4\n", {"d"},
             "Condition error : #  if PROD\n"},
            {"a cut #if skips its block", "#  if 1" + Repeat(' ', 1018) + "\na=1\n#else\nb=2\n#endif\nd=4\n", {"d"},
             "Line too long error : #  if 1" + Repeat(' ', 33) + "...\n"},
        });
}

// A directive word in another case is refused as a condition that does not read,
// never passed over: its whole block is skipped on every computer, also where
// the condition would hold, and its #endif, in any case, closes it.
TEST_F(ConfigDirectivesTest, AKnownWordInAnotherCaseIsRefusedWithItsBlock) {
    // The place of the word decides the message: inside a level #ENDIF is a condition error and
    // closes the level, while at depth 0 it is an unknown directive. #ELSE and #ELIF take no
    // branch, and they end the one being read, so lines meant for other computers cannot run on
    // this one. In the cut row "#IF 1" and 1019 blanks make 1024 characters, one more than a line
    // may hold.
    platform_.computerName = "WEB07";
    ExpectDirectives(
        {
            {"#IF of another computer", "#IF defined(PROD)\nprod=1\n#endif\nd=4\n", {"d"},
             "Condition error : #IF defined(PROD)\n"},
            {"#IF of this computer", "#IF defined(WEB07)\nweb=1\n#endif\nd=4\n", {"d"},
             "Condition error : #IF defined(WEB07)\n"},
            {"blanks and another case", "#  If defined(PROD)\nprod=1\n#endif\nd=4\n", {"d"},
             "Condition error : #  If defined(PROD)\n"},
            {"every branch of its block", "#IFDEF WEB07\na=1\n#elif 1\nb=2\n#else\nc=3\n#endif\nd=4\n", {"d"},
             "Condition error : #IFDEF WEB07\n"},
            {"#Ifndef", "#Ifndef PROD\na=1\n#endif\nd=4\n", {"d"}, "Condition error : #Ifndef PROD\n"},
            {"its #endif in its own case closes it", "#IF 1\na=1\n#ENDIF\nd=4\n", {"d"},
             "Condition error : #IF 1\nCondition error : #ENDIF\n"},
            {"an inner level stays skipped", "#IF 1\n#if 1\na=1\n#endif\nb=2\n#Endif\nd=4\n", {"d"},
             "Condition error : #IF 1\nCondition error : #Endif\n"},
            {"#ELIF skips the rest of the level", "#if defined(PROD)\na=1\n#ELIF defined(WEB07)\nb=2\n#else\nc=3\n#endif\nd=4\n",
             {"d"}, "Condition error : #ELIF defined(WEB07)\n"},
            {"#ELSE is no part of the branch before it", "#if defined(WEB07)\na=1\n#ELSE\nb=2\n#endif\nd=4\n",
             {"a", "d"}, "Condition error : #ELSE\n"},
            {"#ELSE is no branch of its own", "#if defined(PROD)\na=1\n#ELSE\nb=2\n#endif\nd=4\n", {"d"},
             "Condition error : #ELSE\n"},
            {"#ENDIF still closes an ordinary level", "#if 0\na=1\n#ENDIF\nd=4\n", {"d"}, "Condition error : #ENDIF\n"},
            {"#DEFINE defines nothing", "#DEFINE PROD\n#ifdef PROD\na=1\n#endif\nd=4\n", {"d"},
             "Condition error : #DEFINE PROD\n"},
            {"refused inside a skipped section", "#if 0\n#IF 1\n#endif\n#endif\nd=4\n", {"d"},
             "Condition error : #IF 1\n"},
            {"a cut #IF skips its block", "#IF 1" + Repeat(' ', 1019) + "\na=1\n#endif\nd=4\n", {"d"},
             "Line too long error : #IF 1" + Repeat(' ', 35) + "...\n"},
            {"left open", "#IF defined(PROD)\nprod=1\n", {},
             "Condition error : #IF defined(PROD)\n"
             "Condition not closed error : no #endif for the level opened at line 1\n"},
        });
}

// What a level holds after its #else, besides blanks and a comment, is an error
// of its own line; the rest of the level is skipped, as after a condition refused.
TEST_F(ConfigDirectivesTest, AnElseChainThatCannotBeReadIsAnErrorOfItsLine) {
    platform_.computerName = "WEB07";
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> keys;
        // Whole messages, with kind and line, since here the line number is part of what is
        // tested; the joined text that LoadInto returns would lose it.
        std::vector<RecordedMessage> messages;
    };
    // Builds the expected message of a reader error, so that each row gives just the line and the
    // text.
    const auto error = [](int line, const std::string& text) {
        return RecordedMessage{MessageKind::kReader, line, text};
    };
    const std::vector<Case> cases = {
        {"a second #else, a branch taken before",
         "#if defined(WEB07)\na=1\n#else\nb=2\n#else\nc=3\n#endif\nd=4\n", {"a", "d"},
         {error(5, "Condition order error : #else after the #else of line 3\n")}},
        {"a second #else, the first #else taken", "#if defined(PROD)\na=1\n#else\nb=2\n#else\nc=3\n#endif\nd=4\n",
         {"b", "d"}, {error(5, "Condition order error : #else after the #else of line 3\n")}},
        {"a third #else", "#ifdef PROD\n#else\nb=2\n#else\nc=3\n#else\ne=5\n#endif\n", {"b"},
         {error(4, "Condition order error : #else after the #else of line 2\n"),
          error(6, "Condition order error : #else after the #else of line 2\n")}},
        {"#elif after #else", "#if defined(PROD)\na=1\n#else\nb=2\n#elif defined(WEB07)\nc=3\n#endif\nd=4\n",
         {"b", "d"}, {error(5, "Condition order error : #elif defined(WEB07) after the #else of line 3\n")}},
        {"#elif after #else, shown without its comment's line end",
         "#if 0\n#else\n#elif 1 // web\r\nc=3\r\n#endif\r\n", {},
         {error(3, "Condition order error : #elif 1 // web after the #else of line 2\n")}},
        {"text after #else", "#if defined(PROD)\na=1\n#else all others\nb=2\n#endif\nd=4\n", {"d"},
         {error(3, "Condition error : #else all others\n")}},
        {"text after #else is still the level's #else", "#if 0\n#else x\n#else\nc=3\n#endif\n", {},
         {error(2, "Condition error : #else x\n"), error(3, "Condition order error : #else after the #else of line 2\n")}},
        {"text after #endif", "#if defined(WEB07)\na=1\n#endif WEB07\nd=4\n", {"a", "d"},
         {error(3, "Condition error : #endif WEB07\n")}},
        {"comments after #else and #endif", "#if 0\na=1\n#else   // the rest\nb=2\n#endif\t// done\nd=4\n",
         {"b", "d"}, {}},
        {"comments right after the word", "#if 0\na=1\n#else// the rest\nb=2\n#endif// done\nd=4\n", {"b", "d"},
         {}},
        {"a comment right after a refused word", "#IF// x\na=1\n#endif\nd=4\n", {"d"},
         {error(1, "Condition error : #IF// x\n")}},
        {"an inner level's #else is its own",
         "#if 1\n#if 0\n#else\na=1\n#endif\n#if 0\n#else\nb=2\n#endif\n#else\nc=3\n#endif\n", {"a", "b"}, {}},
        {"inside a skipped section", "#if 0\n#if 1\n#else\n#else\n#endif\n#endif\nd=4\n", {"d"},
         {error(4, "Condition order error : #else after the #else of line 3\n")}},
        {"in a refused block", "#if web\n#else\n#elif 1\n#endif\nd=4\n", {"d"},
         {error(1, "Condition error : #if web\n"),
          error(3, "Condition order error : #elif 1 after the #else of line 2\n")}},
        {"at depth 0 as before", "#else x\n#endif x\nd=4\n", {"d"},
         {error(1, "Ini perse error : #else x\n\n"), error(2, "Ini perse error : #endif x\n\n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigReader reader(sink_, interfaces_);
        const size_t before = sink_.messages.size();
        LoadInto(reader, c.content);
        EXPECT_EQ(NamesOf(reader.Keys()), c.keys);
        // Compares all that this load sent, check warnings included, so an unexpected warning
        // fails the case as well. The cast is there because iterators move by a signed distance
        // while size_t is unsigned.
        EXPECT_EQ(std::vector<RecordedMessage>(sink_.messages.begin() + static_cast<long>(before), sink_.messages.end()),
                  c.messages);
    }
}

// Gives each copy its own line feed, so count is the number of lines added to the file.
std::string Lines(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
}

// The 32nd #if is refused, but it still takes the first of the 32 #endif lines; the other 31 close
// the open levels and b is read at depth 0. If the refused level were forgotten, one #endif would
// be left over and log a second message. Its #if 0 also leaves a=1 unread.
TEST_F(ConfigDirectivesTest, NestingStopsAt31Levels) {
    ExpectDirectives(
        {
            {"31 levels open, the 32nd is refused and closed by its own #endif",
             Lines("#if 1", 31) + "#if 0\na=1\n" + Lines("#endif", 32) + "b=2\n", {"b"},
             "Ini perse error : #if 0\n\n"},
            {"31 levels of skipping close again", Lines("#if 0", 31) + "a=1\n" + Lines("#endif", 31) + "b=2\n",
             {"b"}, ""},
        });
}

// Each #define adds a name without looking for an equal one, so A stands twice. B lies in a
// skipped section and is not added, and #define with nothing after it adds an empty name. The
// computer's name comes first, as it is added before the lines are read.
TEST_F(ConfigReaderTest, DefinedNamesHoldTheComputerAndEveryDefine) {
    LoadText("#define A\n#define A\n#if 0\n#define B\n#endif\n#define\n");
    EXPECT_EQ(NamesOf(reader_.DefinedNames()), (std::vector<std::string>{"TESTBOX", "A", "A", ""}));
}

TEST_F(ConfigReaderTest, ComputerNameIsAddedOnceMatchingCase) {
    ConditionStack stack;
    // ProcessDirective takes the text after the '#'. The name is kept in the case it was written
    // in, so "testbox" does not stop the computer's name from being added.
    ASSERT_TRUE(reader_.ProcessDirective("define testbox", stack));
    reader_.DefineComputerName();
    // The second call finds TESTBOX in the list, this time in the same case, and adds nothing.
    reader_.DefineComputerName();
    EXPECT_EQ(NamesOf(reader_.DefinedNames()), (std::vector<std::string>{"testbox", "TESTBOX"}));
}

TEST_F(ConfigReaderTest, NoComputerNameWhenTheSystemHasNone) {
    platform_.Fail(FakeCall::ComputerName, 5);
    reader_.DefineComputerName();
    // The failure is taken away first, so that the next call gets as far as the empty name.
    // Otherwise the test would meet the same failure twice and the empty name not at all.
    platform_.Heal(FakeCall::ComputerName);
    platform_.computerName = "";
    reader_.DefineComputerName();
    EXPECT_EQ(reader_.DefinedNames().Count(), 0);
}

// Level n uses bit n of both masks, so level 1 is 0x2 and bit 0 stays clear. The argument of Push
// and Set says whether the level skips, the opposite of whether its condition holds. With no level
// open, Set and Pop are refused and IsTaken is false, which is how #elif, #else and #endif at
// depth 0 come to be errors.
TEST(ConditionStackTest, MasksFollowEveryOperation) {
    ConditionStack stack;
    EXPECT_FALSE(stack.Set(false));
    EXPECT_FALSE(stack.Pop());
    EXPECT_FALSE(stack.IsTaken());

    ASSERT_TRUE(stack.Push(true));  // level 1 skips
    EXPECT_EQ(stack.SkipMask(), 0x2u);
    EXPECT_EQ(stack.TakenMask(), 0x0u);
    ASSERT_TRUE(stack.Set(false));  // level 1 taken now
    EXPECT_EQ(stack.SkipMask(), 0x0u);
    EXPECT_EQ(stack.TakenMask(), 0x2u);
    EXPECT_TRUE(stack.IsTaken());
    // This is the #elif or #else after a branch that was taken. The taken bit stays set until the
    // level is popped, and it alone makes the rest of the chain skip.
    ASSERT_TRUE(stack.Set(false));  // taken before: skips whatever the condition
    EXPECT_EQ(stack.SkipMask(), 0x2u);
    ASSERT_TRUE(stack.Push(false));  // level 2 taken inside a skipping level 1
    EXPECT_EQ(stack.SkipMask(), 0x2u);
    EXPECT_EQ(stack.TakenMask(), 0x6u);
    // The skip bit of level 2 is clear, yet lines are skipped, because a skip bit at any level is
    // enough. That keeps an inner #if 1 quiet inside an outer #if 0.
    EXPECT_TRUE(stack.Skipping());
    ASSERT_TRUE(stack.Pop());
    // Pop clears the bits of the level it closes, here 0x6 to 0x2. A taken bit left behind would
    // make the next level opened at that depth skip its later branches.
    EXPECT_EQ(stack.TakenMask(), 0x2u);
    ASSERT_TRUE(stack.Pop());
    EXPECT_EQ(stack.Depth(), 0);
    EXPECT_EQ(stack.SkipMask(), 0u);
    EXPECT_EQ(stack.TakenMask(), 0u);
}

// Levels 1 to 31 fill bits 1 to 31, which gives 0xFFFFFFFE and leaves no bit for a 32nd. A push
// beyond that returns false and changes neither depth nor masks, yet Skipping() turns true:
// refused levels are kept apart from the masks.
TEST(ConditionStackTest, DeepestLevelUsesBit31) {
    ConditionStack stack;
    for (int i = 0; i < ConditionStack::kMaxDepth; ++i) ASSERT_TRUE(stack.Push(false));
    EXPECT_EQ(stack.TakenMask(), 0xFFFFFFFEu);
    EXPECT_FALSE(stack.Push(true));
    EXPECT_EQ(stack.Depth(), 31);
    EXPECT_EQ(stack.SkipMask(), 0u);
    EXPECT_TRUE(stack.Skipping());
    ASSERT_TRUE(stack.Pop());  // closes the refused level only
    EXPECT_EQ(stack.Depth(), 31);
    EXPECT_FALSE(stack.Skipping());
    // With the refused level gone, Set works on level 31 again, and its skip bit is the top one,
    // 0x80000000. The pop that follows clears that bit in both masks, leaving 0x7FFFFFFE as taken.
    ASSERT_TRUE(stack.Set(true));
    EXPECT_EQ(stack.SkipMask(), 0x80000000u);
    ASSERT_TRUE(stack.Pop());
    EXPECT_EQ(stack.SkipMask(), 0u);
    EXPECT_EQ(stack.TakenMask(), 0x7FFFFFFEu);
}

// ---------------------------------------------------------------- opening the file

// Runs the test in a directory of its own, where bare names would be found.
class ScopedCurrentDirectory {
public:
    // The old directory is noted in the initialiser, before the body changes it. The current
    // directory belongs to the whole process, so no other thread may depend on it while an object
    // of this class lives.
    explicit ScopedCurrentDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // Goes back even when the test leaves early through a failed ASSERT, so later tests do not
    // start in a temporary directory.
    ~ScopedCurrentDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

struct OpenCase {
    const char* name;
    std::string fileName;
    // The value Load must return: 1 when the file was read, 0 when it was not.
    int result;
    std::string log;
};

// A name that does not open is never retried as a bare name in the current directory.
TEST_F(ConfigReaderTest, OpensOnlyTheNameItIsGiven) {
    // Declared before the scope that enters it, so that scope ends first and the process has left
    // the directory before the directory object itself goes away.
    TempDir current;
    ScopedCurrentDirectory inside(current.Path());
    // The bait: were Load to try the part after the last separator, it would find this file and
    // store a=1. The first two cases end in this name, one with each kind of separator.
    WriteFile(current.File("present.ini"), "a=1\n");
    const std::vector<OpenCase> cases = {
        {"after the last '/'", "no/such/dir/present.ini", 0, "File open error : no/such/dir/present.ini\n"},
        {"after the last backslash", "C:\\no\\such\\dir\\present.ini", 0,
         "File open error : C:\\no\\such\\dir\\present.ini\n"},
        {"no separator", "absent.ini", 0, "File open error : absent.ini\n"},
        {"a name that opens as given", "present.ini", 1, ""},
    };
    for (const OpenCase& c : cases) {
        ConfigReader reader(sink_, interfaces_);
        const std::string before = sink_.Text();
        EXPECT_EQ(reader.Load(c.fileName.c_str()), c.result) << c.name;
        EXPECT_EQ(sink_.Text().substr(before.size()), c.log) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(EntriesOf(reader), (std::vector<Entry>{{"a", "1"}})) << c.name;
        } else {
            EXPECT_EQ(reader.Keys().Count(), 0) << c.name;
            // The computer's name is not among the defined names either, so a file that does not
            // open leaves the reader as it was before the load.
            EXPECT_EQ(reader.DefinedNames().Count(), 0) << c.name;
        }
    }
}

TEST_F(ConfigReaderTest, NoNameMeansTheBasePathWithIni) {
    // Without a name, Load takes the path of the running program and puts .ini in place of its
    // extension. The fake path must therefore be set before the call, and the file must lie beside
    // it.
    platform_.executablePath = dir_.File("morvane.exe");
    WriteFile(dir_.File("morvane.ini"), "unit=60\n");
    EXPECT_EQ(reader_.Load(nullptr), 1);
    EXPECT_EQ(EntriesOf(reader_), (std::vector<Entry>{{"unit", "60"}}));
}

// ---------------------------------------------------------------- memory

TEST_F(ConfigReaderTest, LostEntriesAreReportedAsOutOfMemory) {
    // A small file that goes through the steps that may need memory: a new key, repeated keys, a
    // replaced value, a reference, a #define and a condition. The later a=%%t%% takes the first t,
    // x, and replaces the value of a in place, so the full result is a, t, t, b.
    const std::string content = "a=1\n+t=x\n+t=y\na=%%t%%\n#define N\n#if defined(N)\nb=2\n#endif\n";
    const std::vector<Entry> complete = {{"a", "x"}, {"t", "x"}, {"t", "y"}, {"b", "2"}};
    int allocations = 0;
    {
        ConfigReader reader(sink_, interfaces_);
        // With 0 no allocation fails; they are only counted. The count sets how far the loop below
        // has to go, so it must be taken with the same content.
        AllocationFaults none(0);
        LoadInto(reader, content);
        allocations = none.Checked();
        EXPECT_FALSE(reader.OutOfMemory());
        EXPECT_EQ(EntriesOf(reader), complete);
    }
    // With a count of 0 the loop would not run at all, and the test would pass without having
    // tried anything.
    ASSERT_GT(allocations, 0);
    // Makes each allocation of the load fail in turn, the first, the second and so on, each time
    // with a new reader, so that each point of failure is met from the same start.
    for (int failAt = 1; failAt <= allocations; ++failAt) {
        ConfigReader reader(sink_, interfaces_);
        {
            // The inner scope ends the fault before the entries are copied out, so that only the
            // load is put under it.
            AllocationFaults fault(failAt);
            LoadInto(reader, content);
        }
        // EntriesOf checks that keys and values stay in step either way.
        const std::vector<Entry> entries = EntriesOf(reader);
        // A reader may get over a failed allocation, but then its result must be complete. Losing
        // an entry while OutOfMemory() stays false is what this loop is there to catch.
        if (!reader.OutOfMemory()) {
            EXPECT_EQ(entries, complete) << "allocation " << failAt << " failed unnoticed";
        }
    }
}

// ---------------------------------------------------------------- key index

TEST(KeyIndexTest, FindsTheFirstEntryOfEveryKey) {
    // The index holds no key list of its own: each call is given the list, which must be the one
    // its entries were noted from. A Find before the first Note must give -1.
    TextList keys;
    KeyIndex index;
    EXPECT_EQ(index.Find(keys, "k"), -1);
    // Enough keys to grow the table several times; every fifth repeats an earlier key.
    std::vector<std::string> added;
    for (int i = 0; i < 5000; ++i) {
        // For i = 4 the key is added[1], "key1"; for i = 14 it is added[4], which is "key1" again,
        // so some keys occur more than twice. i / 3 is less than i for these values, so the
        // element already exists.
        const std::string key = i % 5 == 4 ? added[static_cast<size_t>(i / 3)] : "key" + std::to_string(i);
        // The key has to be in the list before its position is noted, as Note gets only the list
        // and the index and must read the text from there.
        ASSERT_TRUE(keys.Add(key.c_str(), 0));
        index.Note(keys, i);
        added.push_back(key);
    }
    std::map<std::string, int> first;
    // emplace leaves an existing element as it is, so the map keeps the lowest position of each
    // key, the answer Find has to give. Assigning with [] would keep the last.
    for (size_t i = 0; i < added.size(); ++i) first.emplace(added[i], static_cast<int>(i));
    for (const std::string& key : added) ASSERT_EQ(index.Find(keys, key.c_str()), first[key]) << key;
    // Three texts that were not added but come close: the beginning of many keys, a key in another
    // case, and the empty text.
    EXPECT_EQ(index.Find(keys, "key"), -1);
    EXPECT_EQ(index.Find(keys, "KEY0"), -1);
    EXPECT_EQ(index.Find(keys, ""), -1);
}

// k0 to k2999 take positions 0 to 2999, +k5 takes 3000 and ref takes 3001, so there are 3002
// entries. The plain k5=new finds the first k5, at position 5, and leaves "again" at 3000 alone.
// The reference %%k5%% takes that first value too, so ref is 2999new.
TEST_F(ConfigReaderTest, ManyKeysKeepTheirFirstEntry) {
    std::string content;
    for (int i = 0; i < 3000; ++i) content += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    content += "+k5=again\nk5=new\nref=%%k2999%%%%k5%%\n";
    LoadText(content);
    ASSERT_EQ(reader_.Keys().Count(), 3002);
    EXPECT_STREQ(reader_.Values().CStr(5), "new");
    EXPECT_STREQ(reader_.Keys().CStr(3000), "k5");
    EXPECT_STREQ(reader_.Values().CStr(3000), "again");
    EXPECT_STREQ(reader_.Values().CStr(3001), "2999new");
}

// ---------------------------------------------------------------- refused levels

// An #if refused past level 31 pairs with its own #endif: what lies between is
// skipped, and its #elif and #else leave the 31 open levels alone.
TEST_F(ConfigDirectivesTest, RefusedLevelPairsWithItsOwnEndif) {
    const std::string open31 = Lines("#if 1", 31);
    const std::string close31 = Lines("#endif", 31);
    // The text each refused #if 1 leaves. It is the only message expected, also where an #elif
    // follows an #else inside the refused level: the order of branches is not checked there.
    const std::string refusedIf = "Ini perse error : #if 1\n\n";
    // In the third row 30 levels and #if 0 make 31, so the #if 1 inside is refused. Its #else and
    // #endif go with it, a=1 stays skipped, and the next #else belongs to #if 0 and gives b. If
    // the inner #else had turned the outer chain, a would be read and b skipped.
    ExpectDirectives(
        {
            {"a task inside a refused #if never runs",
             open31 + "#if defined(NOSUCHHOST)\n+task=B,0,x\n#endif\nc=3\n" + close31 + "d=4\n", {"c", "d"},
             "Ini perse error : #if defined(NOSUCHHOST)\n\n"},
            {"its #else and #elif belong to it", open31 + "#if 1\n#else\nx=1\n#elif 1\ny=2\n#endif\nz=3\n" + close31,
             {"z"}, refusedIf},
            {"the outer chain goes on after it",
             Lines("#if 1", 30) + "#if 0\n#if 1\n#else\n#endif\na=1\n#else\nb=2\n#endif\n" + Lines("#endif", 30),
             {"b"}, refusedIf},
            {"refused levels nest", open31 + "#if 1\n#if 1\na=1\n#endif\nb=2\n#endif\nc=3\n" + close31, {"c"},
             refusedIf + refusedIf},
            {"#define inside defines nothing",
             open31 + "#if 1\n#define X\n#endif\n" + close31 + "#if defined(X)\na=1\n#endif\n", {}, refusedIf},
        });
}

// ---------------------------------------------------------------- lines as read

struct LineCase {
    const char* name;
    std::string content;
    std::vector<Entry> entries;
    std::string log;
};

class ConfigLinesTest : public ConfigReaderTest {
protected:
    // The short form reads through the fake platform. Tests that need another text encoding use
    // the form below with a platform of their own.
    void ExpectLines(const std::vector<LineCase>& cases) { ExpectLines(interfaces_, cases); }
    // Each case read through platform.
    void ExpectLines(const Platform& platform, const std::vector<LineCase>& cases) {
        for (const LineCase& c : cases) {
            ConfigReader reader(sink_, platform);
            EXPECT_EQ(LoadInto(reader, c.content), c.log) << c.name;
            EXPECT_EQ(EntriesOf(reader), c.entries) << c.name;
        }
    }
};

// A line past 1023 characters is refused whole: none of it is read, and its
// message shows its start after its leading blanks.
TEST_F(ConfigLinesTest, OverlongLinesAreRefusedWhole) {
    // Exactly as long as a line may be, so whatever is appended starts at character 1024. A reader
    // that went on from there as if on a new line would take "+task=B,0,x" for a task; the same
    // text with a line end after it is an ordinary comment.
    const std::string comment = "//" + Repeat('c', 1021);  // 1023 characters
    const std::string cutComment = "Line too long error : //" + Repeat('c', 38) + "...\n";
    // 1043 characters in all. Cut at 1023 it would still begin with a whole command, and a shell
    // would run what is left of it; that is why such a line gives no entry rather than a shorter
    // one.
    const std::string command = "+task=I,0,\"sh -c \\\"a; " + Repeat('b', 1000) + "; rm -rf /srv/data\\\"\"";
    // Directives are the exception to "nothing is read": a cut #if or #else still counts for its
    // level, with its lines skipped, and a cut #endif closes it. In the #endif row the later
    // #endif is therefore at depth 0 and refused. The line end does not count towards the length,
    // so 1023 characters followed by CR LF pass.
    ExpectLines(
        {
            {"a comment's tail is no task", comment + "+task=B,0,x\nk=1\n", {{"k", "1"}}, cutComment},
            {"a cut command runs no part", command + "\nk=1\n", {{"k", "1"}},
             "Line too long error : " + command.substr(0, 40) + "...\n"},
            {"an indented line shows its start", Repeat(' ', 60) + "\t" + command + "\nk=1\n", {{"k", "1"}},
             "Line too long error : " + command.substr(0, 40) + "...\n"},
            {"a cut condition skips its block", "#if 1" + Repeat(' ', 1018) + "#endif\nk=1\n#else\nm=2\n#endif\nn=3\n",
             {{"n", "3"}}, "Line too long error : #if 1" + Repeat(' ', 35) + "...\n"},
            {"a cut #else ends the branch taken", "#if 0\na=1\n#else" + Repeat(' ', 1020) + "x\nb=2\n#endif\nn=3\n",
             {{"n", "3"}}, "Line too long error : #else" + Repeat(' ', 35) + "...\n"},
            {"a cut #endif still closes its level", "#if 1\na=1\n#endif //" + Repeat('c', 1020) + "\nn=3\n#endif\n",
             {{"a", "1"}, {"n", "3"}},
             "Line too long error : #endif //" + Repeat('c', 31) + "...\nIni perse error : #endif\n\n"},
            {"1023 characters lose nothing", comment + "\nk=" + Repeat('v', 1021) + "\r\nn=1\n",
             {{"k", Repeat('v', 1021)}, {"n", "1"}}, ""},
            {"1024 characters are refused", "k=" + Repeat('v', 1022) + "\nn=1\n", {{"n", "1"}},
             "Line too long error : k=" + Repeat('v', 38) + "...\n"},
            {"one message for a line of 5000", comment + Repeat('c', 4000) + "\rk=1", {{"k", "1"}}, cutComment},
        });
}

// A control character inside quotes would cut the value where the launcher
// splits words anyway: the line is refused.
TEST_F(ConfigLinesTest, ControlCharactersInsideQuotesRefuseTheLine) {
    // In the first row ReadToken alone would stop at the tab and leave "/bin/rm -rf /srv/data/", a
    // command quite unlike the one written. The message shows a tab as it is and other control
    // characters as '?'. An open quote at the end of a line is accepted, as the line end is not
    // counted as a control character inside it.
    ExpectLines(
        {
            {"a tab", "+task=I,0,\"/bin/rm -rf /srv/data/\tkeep/obsolete\"\nk=1\n", {{"k", "1"}},
             "Control character in quotes error : +task=I,0,\"/bin/rm -rf /srv/data/\tkeep/obsolete\"\n"},
            {"an escape, shown masked", "  a=\"x\x1By\"\nk=1\n", {{"k", "1"}},
             "Control character in quotes error : a=\"x?y\"\n"},
            {"Ctrl+Z", "a=\"x\x1A\"\n", {}, "Control character in quotes error : a=\"x?\"\n"},
            {"inside a quoted key", "\"a\tb\"=1\nk=1\n", {{"k", "1"}},
             "Control character in quotes error : \"a\tb\"=1\n"},
            {"a quote left open at the line end is no such case", "a=\"x y\nk=1\n", {{"a", "x y"}, {"k", "1"}}, ""},
            {"a tab outside quotes still ends the value", "a=x\ty\n", {{"a", "x"}}, ""},
            {"a tab after the closing quote", "a=\"x y\"\tz\n", {{"a", "x y"}}, ""},
            {"in a skipped section nothing is read", "#if 0\na=\"x\ty\"\n#endif\n", {}, ""},
        });
}

// CR LF, LF and a lone CR each end a line; a line is handed on ending in one line
// feed, which the refusal of a directive shows.
TEST_F(ConfigLinesTest, EveryLineEndEndsALine) {
    // In "a=1\r\r\nb=2" the first CR ends a line and the CR LF after it ends an empty one, so b is
    // on the third line. The directive rows show the same two line feeds for CR LF and for a lone
    // CR: one is the line's end as handed on, the other belongs to the message.
    ExpectLines(
        {
            {"lone CR", "a=1\rb=2\rc=3\r", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, ""},
            {"CR LF", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}, ""},
            {"mixed, CR before CR LF", "a=1\r\r\nb=2\nc=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, ""},
            {"directive ended by CR LF", "#bogus\r\nk=1\r\n", {{"k", "1"}}, "Ini perse error : #bogus\n\n"},
            {"directive ended by a lone CR", "#bogus\rk=1\r", {{"k", "1"}}, "Ini perse error : #bogus\n\n"},
            {"conditions across lone CRs", "#if 0\ra=1\r#else\rb=2\r#endif\rc=3\r", {{"b", "2"}, {"c", "3"}}, ""},
        });
}

// Both builds read the same bytes: a leading UTF-8 byte-order mark is passed
// over, and Ctrl+Z is an ordinary control character.
TEST_F(ConfigLinesTest, ByteOrderMarkAndCtrlZ) {
    // Counts only as the first three bytes of the file. Later on, or with its third byte missing,
    // it is ordinary text and becomes part of the key. Left in place at the start it would hide
    // the '#' of a first #if, and the task meant for another computer would be read.
    const std::string mark = "\xEF\xBB\xBF";
    ExpectLines(
        {
            {"mark before a key", mark + "unit=1\n", {{"unit", "1"}}, ""},
            {"mark before a directive", mark + "#if defined(OTHERHOST)\n+task=x\n#endif\nk=1\n", {{"k", "1"}}, ""},
            {"mark alone", mark, {}, ""},
            {"mark later in the file is kept", "a=1\n" + mark + "b=2\n", {{"a", "1"}, {mark + "b", "2"}}, ""},
            {"half a mark is kept", "\xEF\xBBk=1\n", {{"\xEF\xBBk", "1"}}, ""},
            {"Ctrl+Z in a comment", "// note \x1A end\nk=1\n", {{"k", "1"}}, ""},
            {"Ctrl+Z ends a value like any control character", "k=a\x1A" "b\nn=2\n", {{"k", "a"}, {"n", "2"}}, ""},
        });
}

// ---------------------------------------------------------------- UTF-16 and NUL bytes

// The bytes of text as UTF-16 with its byte-order mark, in either order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    // An empty text gives the two bytes of the mark and nothing else, which the tests use as a
    // file of their own kind.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // Built from a list of two characters, since one of them is often zero and appending a C
        // string would stop there. U+00E9 becomes 00 E9 in big-endian order and E9 00 in
        // little-endian order.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// "é" as the program's own text: UTF-8 on POSIX, the ANSI code page (1252 in
// the test prefix) on Windows.
#if defined(_WIN32)
const std::string kAcute = "\xE9";
#else
const std::string kAcute = "\xC3\xA9";
#endif

// A file saved as UTF-16 reads as the same file saved as text would.
TEST_F(ConfigLinesTest, Utf16FilesOfEitherOrderReadAsText) {
    // Both byte orders must give the same entries and messages. The text for the NUL row is put
    // together from pieces, because a literal would end at the zero; its message shows the line
    // only up to that character. The length limit applies to the converted text: "k=" and 1022
    // letters are 1024 characters, one too many.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        ExpectLines(
            {
                {"entries and line ends", Utf16(u"unit=60\r\n+task=5,1,\"a b.cmd\"\r\nk=v\nn=1\rm=2", big),
                 {{"unit", "60"}, {"task", "5,1,a b.cmd"}, {"k", "v"}, {"n", "1"}, {"m", "2"}}, ""},
                {"conditions", Utf16(u"#if defined(OTHER) || 1\na=1\n#else\nb=2\n#endif\n", big), {{"a", "1"}}, ""},
                {"characters beyond ASCII", Utf16(u"k=caf\u00e9\n", big), {{"k", "caf" + kAcute}}, ""},
                {"the mark alone", Utf16(u"", big), {}, ""},
                {"a line too long once converted", Utf16(u"k=" + std::u16string(1022, u'v') + u"\nn=1\n", big),
                 {{"n", "1"}}, "Line too long error : k=" + Repeat('v', 38) + "...\n"},
                {"a NUL character refuses its line", Utf16(std::u16string(u"a=x") + u'\0' + u"y\nn=1\n", big),
                 {{"n", "1"}}, "Character conversion error : a=x\n"},
            });
    }
}

// A character that cannot be converted shows as '?' in the message and refuses its line, even a
// comment. A refused #ifdef skips its block with the #else branch, as when a condition does not
// read, since the name it asked for is not known.
TEST_F(ConfigLinesTest, ALineWithACharacterTheTextCannotHoldIsRefused) {
    // Stands in for a code page without U+2126 OHM SIGN.
    AsciiTextEncoding encoding;
    const Platform ascii = Replaced(interfaces_, encoding);
    ExpectLines(
        ascii,
        {
            {"a value", Utf16(u"  +task=I,0,\"C:\\w \u2126\\job.cmd\"\nk=1\n", false), {{"k", "1"}},
             "Character conversion error : +task=I,0,\"C:\\w ?\\job.cmd\"\n"},
            {"a condition skips its block", Utf16(u"#ifdef \u2126\na=1\n#else\nb=2\n#endif\nk=1\n", true),
             {{"k", "1"}}, "Character conversion error : #ifdef ?\n"},
            {"a comment", Utf16(u"// \u2126\nk=1\n", false), {{"k", "1"}}, "Character conversion error : // ?\n"},
        });
}

// The system's own conversion: letters that a single-byte code page would give as
// look-alikes (a, L, A) are refused there, and read as themselves in UTF-8.
TEST_F(ConfigLinesTest, TheSystemsConversionRefusesLookAlikesOutsideUtf8) {
    // Asked at run time, because the right result depends on the system: in UTF-8 each of the
    // letters has a form of its own, under another code page the line must be refused. The test
    // holds on either kind of system.
    const bool utf8 = SystemTextEncoding().TextsAreUtf8();
    const Platform system = Replaced(interfaces_, SystemTextEncoding());
    // Each letter stands beside its UTF-8 bytes. U+0101 splits into the bits 00100 and 000001,
    // which the two-byte form turns into 0xC4 0x81.
    const struct {
        const char16_t* letter;
        const char* utf8;
    } letters[] = {{u"\u0101", "\xC4\x81"}, {u"\u0141", "\xC5\x81"}, {u"\uFF21", "\xEF\xBC\xA1"}};
    for (const auto& letter : letters) {
        SCOPED_TRACE(letter.utf8);
        const std::u16string line = u"k=x" + std::u16string(letter.letter) + u"y\nn=1\n";
        if (utf8) {
            ExpectLines(system,
                        {{"UTF-8", Utf16(line, false), {{"k", std::string("x") + letter.utf8 + "y"}, {"n", "1"}}, ""}});
        } else {
            ExpectLines(system,
                        {{"a code page", Utf16(line, false), {{"n", "1"}}, "Character conversion error : k=x?y\n"}});
        }
    }
}

#if !defined(_WIN32)
// A lone surrogate has no UTF-8 form.
TEST_F(ConfigLinesTest, ALoneSurrogateRefusesItsLine) {
    // U+1F600 is stored as the two units 0xD83D 0xDE00 and comes out as one character of four
    // bytes. 0xD800 followed by a line feed lacks its second half; it shows as one '?', and the
    // line feed after it still ends the line, so k=1 is read.
    ExpectLines({{"lone high surrogate", Utf16(std::u16string(u"a=") + char16_t(0xD800) + u"\nk=1\n", false),
                  {{"k", "1"}}, "Character conversion error : a=?\n"},
                 {"a pair is one character", Utf16(u"a=\U0001F600\n", false), {{"a", "\xF0\x9F\x98\x80"}}, ""}});
}
#endif

// DEL and the C1 control characters are control characters inside quotes too,
// where the log masks them: the C1 ones where the system's texts are UTF-8, since
// under another code page their bytes are letters. Outside quotes they stay.
TEST_F(ConfigLinesTest, DelAndC1InsideQuotesRefuseTheLineWhereTheLogMasksThem) {
    const std::string refused = "Control character in quotes error : ";
    struct Case {
        // Whether the system's texts count as UTF-8 while the case runs. The same bytes can be a
        // control character in one setting and two letters in the other.
        bool utf8;
        LineCase line;
    };
    // In UTF-8 the bytes 0xC2 0x80 to 0xC2 0x9F are U+0080 to U+009F; the rows take both ends and
    // two between, each shown as a single '?' for its two bytes. 0xC2 0xA0 is the next character
    // and is kept. Some literals are split after an escape, as "\x9B" "2J", because a hex escape
    // takes in all hex digits that follow it.
    const std::vector<Case> cases = {
        {true, {"DEL", "+task=I,0,\"/bin/g\x7Fh\"\nk=1\n", {{"k", "1"}}, refused + "+task=I,0,\"/bin/g?h\"\n"}},
        {true, {"U+0085", "a=\"x\xC2\x85y\"\nk=1\n", {{"k", "1"}}, refused + "a=\"x?y\"\n"}},
        {true, {"U+009B", "a=\"x\xC2\x9B" "2J\"\n", {}, refused + "a=\"x?2J\"\n"}},
        {true, {"U+0080", "a=\"\xC2\x80\"\n", {}, refused + "a=\"?\"\n"}},
        {true, {"U+009F", "a=\"\xC2\x9F\"\n", {}, refused + "a=\"?\"\n"}},
        {true, {"U+00A0 is no control character", "a=\"x\xC2\xA0y\"\n", {{"a", "x\xC2\xA0y"}}, ""}},
        {true, {"DEL inside a quoted key", "\"a\x7F\"=1\nk=1\n", {{"k", "1"}}, refused + "\"a?\"=1\n"}},
        {true, {"DEL outside quotes stays", "a=x\x7Fy\n", {{"a", "x\x7Fy"}}, ""}},
        {true, {"C1 outside quotes stays", "a=x\xC2\x9By\n", {{"a", "x\xC2\x9By"}}, ""}},
        {false, {"DEL under any code page", "a=\"x\x7Fy\"\n", {}, refused + "a=\"x?y\"\n"}},
        {false, {"C1 bytes are letters under another code page", "a=\"x\xC2\x85y\xC2\x9B\"\n",
                 {{"a", "x\xC2\x85y\xC2\x9B"}}, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8 ? "UTF-8" : "another code page");
        // One flag sets both the encoding given to the reader and the scope for the controls, so
        // the two agree within a case. Both objects end with the pass through the loop, before the
        // next case makes its own.
        TextsOfCodePage encoding(c.utf8);
        ScopedUtf8Controls controls(c.utf8);
        ExpectLines(Replaced(interfaces_, encoding), {c.line});
    }
#if !defined(_WIN32)
    // From UTF-16 the same character arrives in its UTF-8 form, where the system's
    // texts are UTF-8 as the process's entry tells.
    ScopedUtf8Controls controls(SystemTextEncoding().TextsAreUtf8());
    ExpectLines(Replaced(interfaces_, SystemTextEncoding()),
                {{"U+009B from UTF-16", Utf16(u"a=\"x\u009By\"\nk=1\n", false), {{"k", "1"}},
                  refused + "a=\"x?y\"\n"}});
#endif
}

// A file with a NUL byte that is no UTF-16 file is no text file: nothing of it is read.
TEST_F(ConfigReaderTest, AFileWithNulBytesIsRefusedWhole) {
    const std::string path = dir_.File("morvane.ini");
    // The lengths are given because a plain literal would end at its first zero. The second
    // content has its NUL only after more than 9000 bytes, so the whole file must be looked at
    // before any entry counts: a=1 at its start must not remain. The third has a UTF-8 mark before
    // the NUL, and the last begins with one.
    for (const std::string& content : {std::string("a=1\n\0b=2\n", 10), "a=1\n" + Repeat('c', 9000) + std::string(1, '\0'),
                                       std::string("\xEF\xBB\xBF\0", 4), std::string("\xFF\0a\0", 4).substr(1)}) {
        WriteFile(path, content);
        ConfigReader reader(sink_, interfaces_);
        const std::string before = sink_.Text();
        EXPECT_EQ(reader.Load(path.c_str()), 0);
        EXPECT_EQ(sink_.Text().substr(before.size()), "Not a text file error : " + path + "\n");
        EXPECT_EQ(EntriesOf(reader), std::vector<Entry>{});
        // The refusal also leaves a code that is not zero, so a caller can tell why nothing was
        // read without looking at the message.
        EXPECT_NE(reader.RefusalCode(), 0u);
    }
}

// A file whose mark says UTF-16 but whose bytes do not pair up into UTF-16 lines
// is refused whole, as a file with NUL bytes is: a file in a single-byte code page
// that begins with "ÿþ" (0xFF 0xFE in Windows-1252) has its line ends as single
// bytes. Without a line end, a UTF-16 file is one line, and one line is read.
TEST_F(ConfigReaderTest, AFileMarkedUtf16ThatIsNoUtf16IsRefusedWhole) {
    struct Case {
        const char* name;
        std::string content;
        // False means that the file is refused as a whole: Load gives 0, nothing is stored, and
        // the log column is not used, as the message is the same for all such cases.
        bool read;
        std::vector<Entry> entries;
        std::string log;
    };
    const std::string tasks = "+task=1,0,prod.exe\r\n+task=1,0,web.exe\r\n";
    // In "a=1\nb=2\n" the bytes come to an even number, but paired they give 0x31 0x0A as the one
    // unit 0x0A31, so no line end appears among the units. A file without a line end is accepted
    // only up to the 1023 characters of one line; "k=" and 1022 letters are one more. In the last
    // row the first line end lies 4206 bytes into the file, so the decision cannot rest on the
    // first few bytes.
    const std::vector<Case> cases = {
        {"a single-byte file beginning with \"\xFF\xFE\"", "\xFF\xFE" + tasks, false, {}, ""},
        {"the same beginning with \"\xFE\xFF\"", "\xFE\xFF" + tasks, false, {}, ""},
        {"line feeds alone", "\xFF\xFE" "a=1\nb=2\n", false, {}, ""},
        {"one line with its line end", "\xFF\xFE" "+task=1,0,x.exe\r\n", false, {}, ""},
        {"an odd last byte", Utf16(u"k=v\n", false) + "x", false, {}, ""},
        {"an odd last byte, big endian", Utf16(u"k=v\n", true) + "x", false, {}, ""},
        {"an odd length without a line end", "\xFF\xFE" "abc", false, {}, ""},
        {"no line end in more than one line's bytes", Utf16(u"k=" + std::u16string(1022, u'v'), false), false, {},
         ""},
        {"one line without its line end", Utf16(u"k=v", false), true, {{"k", "v"}}, ""},
        {"one line of 1023 characters without its line end", Utf16(u"k=" + std::u16string(1021, u'v'), true), true,
         {{"k", Repeat('v', 1021)}}, ""},
        {"the mark alone", Utf16(u"", false), true, {}, ""},
        {"the first line end in the second chunk read",
         Utf16(u"//" + std::u16string(2100, u'c') + u"\nk=1\n", false), true, {{"k", "1"}},
         "Line too long error : //" + Repeat('c', 38) + "...\n"},
    };
    const std::string path = dir_.File("morvane.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.content);
        ConfigReader reader(sink_, interfaces_);
        const size_t before = sink_.messages.size();
        EXPECT_EQ(reader.Load(path.c_str()), c.read ? 1 : 0);
        EXPECT_EQ(LoggedFrom(before), c.read ? c.log : "Not a text file error : " + path + "\n");
        EXPECT_EQ(EntriesOf(reader), c.entries);
        // The code is zero exactly when the file was read, so one left over on a file that was
        // accepted fails here too.
        EXPECT_EQ(reader.RefusalCode() != 0, !c.read);
    }
}

// ---------------------------------------------------------------- line numbers

// Each message names the line it is about, counted as the reader ends lines (CR LF,
// LF, a lone CR; a long line once), skipped lines and a byte-order mark included.
TEST_F(ConfigReaderTest, MessagesNameTheirLine) {
    const std::string content = "\xEF\xBB\xBF// first\r\n#bogus\r\n\nk=" + Repeat('x', 1100) +
                                "\na=%%a%%\rb=%%a%%\n#if 0\n#nope\n#endif\n";
    EXPECT_NE(LoadInto(reader_, content), "");
    const std::string path = dir_.File("absent.ini");
    // Loads again with the same reader, so that a line number left from the first load would show.
    // A file that does not open has no line to name, and its message carries 0.
    EXPECT_EQ(reader_.Load(path.c_str()), 0);
    EXPECT_EQ(sink_.messages, (std::vector<RecordedMessage>{
                                  {MessageKind::kReader, 2, "Ini perse error : #bogus\n\n"},
                                  {MessageKind::kReader, 4, "Line too long error : k=" + Repeat('x', 38) + "...\n"},
                                  {MessageKind::kCheckWarning, 5, "warning : no key [a] : its reference stays as written\n"},
                                  {MessageKind::kReader, 6, "Reference loop error : key [b] : [%%a%%]\n"},
                                  {MessageKind::kReader, 8, "Ini perse error : #nope\n\n"},
                                  {MessageKind::kReader, 0, "File open error : " + path + "\n"},
                              }));
}

// The slips that only a check shows, each with its line.
TEST_F(ConfigReaderTest, ChecksAloneAreToldOfDroppedTextAndReferencesToNoKey) {
    struct Case {
        const char* name;
        std::string content;
        std::string warnings;
    };
    // Each content loads without a logged message, so these warnings are the only sign of the
    // slip. In the first row the value ends at the blank and becomes 30,0,C:\\Program; the warning
    // shows the part that is lost. A reference needs both pairs of percent signs, so neither 100%%
    // nor %%a asks for a key.
    const std::vector<Case> cases = {
        {"an unquoted path with a blank", "+task=30,0,C:\\Program Files\\Lab\\reset.exe\n",
         "1: warning : the text after the value is dropped : [Files\\Lab\\reset.exe]\n"},
        {"words after a closing quote", "k = \"a b\" c d\n", "1: warning : the text after the value is dropped : [c d]\n"},
        {"a tab ends the value", "\nk=a\tb\n", "2: warning : the text after the value is dropped : [b]\n"},
        {"a comment after the value is no slip", "k=v // note\nn=1   \n", ""},
        {"a reference to no key", "a=1\nb=x%%a%%y%%nowhere%%\n",
         "2: warning : no key [nowhere] : its reference stays as written\n"},
        {"two of them", "b=\"%%x%% %%y%%\"\n",
         "1: warning : no key [x] : its reference stays as written\n"
         "1: warning : no key [y] : its reference stays as written\n"},
        {"a reference to a later key", "b=%%a%%\na=1\n", "1: warning : no key [a] : its reference stays as written\n"},
        {"a lone pair is no reference", "b=100%%\nc=%%a\n", ""},
        {"skipped lines are not read", "#if 0\nk=a b %%x%%\n#endif\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigReader reader(sink_, interfaces_);
        const size_t before = sink_.messages.size();
        EXPECT_EQ(LoadInto(reader, c.content), "");
        EXPECT_EQ(CheckWarningsFrom(before), c.warnings);
    }
}

// An entry's line is the line that last set it: a plain key that replaces a value moves it.
TEST_F(ConfigReaderTest, EachEntryKnowsTheLineThatSetIt) {
    LoadText("a=1\n\n+t=x\r\n#if 0\na=9\n#endif\na=2\n+t=y\n");
    EXPECT_EQ(EntriesOf(reader_), (std::vector<Entry>{{"a", "2"}, {"t", "x"}, {"t", "y"}}));
    EXPECT_EQ(reader_.EntryLine(0), 7);
    EXPECT_EQ(reader_.EntryLine(1), 3);
    EXPECT_EQ(reader_.EntryLine(2), 8);
    // With three entries the positions 3 and -1 are outside the list. They give 0, which no line
    // has, as lines count from 1.
    EXPECT_EQ(reader_.EntryLine(3), 0);
    EXPECT_EQ(reader_.EntryLine(-1), 0);
}

// ---------------------------------------------------------------- opening through the platform

TEST_F(ConfigReaderTest, FileThePlatformRefusesIsNotRead) {
    const std::string path = dir_.File("morvane.ini");
    WriteFile(path, "a=1\n");
    // Error 5 for one call only. The file itself exists and is readable, so the failure can come
    // from nowhere but the platform, and the second load gets through.
    platform_.Fail(FakeCall::OpenReadFile, 5, 1);
    EXPECT_EQ(reader_.Load(path.c_str()), 0);
    EXPECT_EQ(sink_.Text(), "File open error : " + path + "\n");
    EXPECT_EQ(reader_.Keys().Count(), 0);
    EXPECT_EQ(reader_.DefinedNames().Count(), 0);
    EXPECT_EQ(reader_.Load(path.c_str()), 1);
    // Two loads, two calls: the reader asks the platform once for each load and does not try again
    // by itself after a refusal.
    EXPECT_EQ(platform_.Calls(FakeCall::OpenReadFile), 2);
}

// The system's own platform: bytes as stored, and only regular files.
TEST(SystemOpenReadFileTest, ReadsBytesAsStoredAndRefusesADirectory) {
    TempDir dir;
    // Holds what a file opened in text mode could change on Windows: CR LF would lose its CR, and
    // Ctrl+Z would end the file. Equal bytes mean a binary open. The literal is split because the
    // d would otherwise belong to the hex escape.
    const std::string bytes = "a\r\nb\rc\x1A" "d\n";
    WriteFile(dir.File("bytes.ini"), bytes);
    FILE* file = SystemFileSystem().OpenReadFile(dir.File("bytes.ini").c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    char read[64];
    const size_t length = std::fread(read, 1, sizeof read, file);
    // The caller owns the stream it was given and has to close it.
    std::fclose(file);
    EXPECT_EQ(std::string(read, length), bytes);

    uint32_t error = 0;
    // On POSIX systems a directory can be opened for reading and fails only when read, so the
    // refusal has to come from a check of the file's type. The error is set along with the null
    // result.
    EXPECT_EQ(SystemFileSystem().OpenReadFile(dir.Path().c_str(), &error), nullptr);
    EXPECT_NE(error, 0u);
    EXPECT_EQ(SystemFileSystem().OpenReadFile(dir.File("absent.ini").c_str(), &error), nullptr);
    EXPECT_EQ(error, 2u);  // ENOENT and ERROR_FILE_NOT_FOUND alike
}

#if !defined(_WIN32)
// A FIFO without a writer would hold a blocking open for ever.
TEST(SystemOpenReadFileTest, RefusesAFifoWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.File("morvane.ini");
    // No process opens the other end, so an open that waits for a writer would hang the test here
    // instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    uint32_t error = 0;
    EXPECT_EQ(SystemFileSystem().OpenReadFile(fifo.c_str(), &error), nullptr);
    // The two codes differ, EINVAL for the FIFO and EISDIR for the directory, so a log can tell
    // what stood in the file's place.
    EXPECT_EQ(error, static_cast<uint32_t>(EINVAL));
    EXPECT_EQ(SystemFileSystem().OpenReadFile(dir.Path().c_str(), &error), nullptr);
    EXPECT_EQ(error, static_cast<uint32_t>(EISDIR));
}
#endif

// ---------------------------------------------------------------- defined names

TEST(KeyIndexTest, AnIndexIgnoringCaseFindsTheFirstOfEveryFolding) {
    TextList names;
    // Two indexes over one list, differing only in how they treat case. Both are noted at the same
    // positions, so any difference in their answers comes from the comparison.
    KeyIndex ignoring(KeyCase::kIgnored);
    KeyIndex matching;
    const std::vector<std::string> added = {"Alpha", "ALPHA", "beta", "", "g\xe9"};
    for (size_t i = 0; i < added.size(); ++i) {
        ASSERT_TRUE(names.Add(added[i].c_str(), 0));
        ignoring.Note(names, static_cast<int>(i));
        matching.Note(names, static_cast<int>(i));
    }
    // "ALPHA" shows the difference: ignoring case it finds position 0, since Alpha comes first and
    // counts as equal, while matching case finds position 1, the exact text. The empty name is a
    // key like the others and is found at 3, and "alph", the beginning of a name, is not found by
    // either.
    const struct {
        const char* key;
        int ignoringCase;
        int matchingCase;
    } cases[] = {
        {"ALPHA", 0, 1}, {"alpha", 0, -1}, {"BETA", 2, -1}, {"", 3, 3}, {"G\xe9", 4, -1}, {"alph", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ignoring.Find(names, c.key), c.ignoringCase) << c.key;
        EXPECT_EQ(matching.Find(names, c.key), c.matchingCase) << c.key;
    }
}

// Every name stays findable, in either case, however many there are.
TEST_F(ConfigReaderTest, ManyDefinedNamesAreFoundIgnoringCase) {
    // Names 0 to 2999 are defined as "Name" and a number, then asked for in lower and in upper
    // case, the last one and the first. NAME3000 is one past the end, so c must be missing.
    std::string content;
    for (int i = 0; i < 3000; ++i) content += "#define Name" + std::to_string(i) + "\n";
    content += "#if defined(name2999)\na=1\n#endif\n";
    content += "#if defined(NAME0)\nb=2\n#endif\n";
    content += "#if defined(NAME3000)\nc=3\n#endif\n";
    LoadText(content);
    EXPECT_EQ(NamesOf(reader_.Keys()), (std::vector<std::string>{"a", "b"}));
    // The 3000 defined names and the computer's own.
    EXPECT_EQ(reader_.DefinedNames().Count(), 3001);
}

}  // namespace

// A task's command line read into program words by the Windows rules: the Linux
// build starts them, and the check of either build probes the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line_words.h"

namespace {

// The words of line, or {"<refused>"} when they do not fit capacity.
std::vector<std::string> Words(const std::string& line, int capacity = 64) {
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    std::vector<char*> words(static_cast<size_t>(capacity) + 1, nullptr);
    words[static_cast<size_t>(capacity)] = buffer.data();  // must stay untouched
    int count = SplitCommandWords(buffer.data(), words.data(), capacity);
    EXPECT_EQ(words[static_cast<size_t>(capacity)], buffer.data()) << "wrote past capacity";
    if (count < 0) return {"<refused>"};
    EXPECT_EQ(words[static_cast<size_t>(count)], nullptr);
    return std::vector<std::string>(words.begin(), words.begin() + count);
}

using WordList = std::vector<std::string>;

TEST(CommandLineWords, SplitsByTheWindowsRules) {
    struct Case {
        const char* line;
        WordList words;
    };
    const std::vector<Case> cases = {
        {"/bin/prog", {"/bin/prog"}},
        {"  /bin/prog  a\tb  ", {"/bin/prog", "a", "b"}},
        {"", {}},
        {" \t ", {}},
        {"\"/dir with blank/prog\" x", {"/dir with blank/prog", "x"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"unclosed quote a b", {"unclosed quote a b"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"\"", {""}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},          // say \"hi\"
        {"\"in \\\"quotes\\\"\"", {"in \"quotes\""}},   // "in \"quotes\""
        {"a\\\\\"b c\"", {"a\\b c"}},                   // a\\"b c"  : a pair, then a quote that groups
        {"a\\\\\\\"b", {"a\\\"b"}},                     // a\\\"b    : a pair, then a literal quote
        {"a\\b\\\\c d\\", {"a\\b\\\\c", "d\\"}},        // backslashes before no quote stay as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Words(c.line), c.words);
    }
}

TEST(CommandLineWords, RefusesWhenWordsAndTerminatorDoNotFit) {
    EXPECT_EQ(Words("a b c", 4), (WordList{"a", "b", "c"}));
    EXPECT_EQ(Words("a b c", 3), (WordList{"<refused>"}));
    EXPECT_EQ(Words("", 1), (WordList{}));
    EXPECT_EQ(Words("", 0), (WordList{"<refused>"}));
}

}  // namespace

namespace {

// The check's program is the launcher's first word, read by the same routine.
TEST(CommandLineWords, TheFirstWordIsTheFirstOfTheSplit) {
    const std::vector<std::string> lines = {
        "/bin/true",
        "\"/bin/true\"x",
        "  /opt/\"my tools\"/x -q",
        "\"/opt/a \\\"b\\\"/x\" -q",
        "a\\\\\"b c\"d e",
        "\"\" x",
        "/bin/sh -c \"a; b\"",
    };
    for (const std::string& line : lines) {
        char first[256];
        ASSERT_TRUE(FirstCommandWord(line.c_str(), first, sizeof first)) << line;
        EXPECT_EQ(std::string(first), Words(line).at(0)) << line;
    }
    char first[8];
    EXPECT_FALSE(FirstCommandWord("   ", first, sizeof first));
    EXPECT_FALSE(FirstCommandWord("", first, sizeof first));
    EXPECT_FALSE(FirstCommandWord("/bin/truex", first, sizeof first));  // the line does not fit
    EXPECT_TRUE(FirstCommandWord("/bin/x", first, sizeof first));
    EXPECT_STREQ(first, "/bin/x");  // 6 characters and the zero fit
}

}  // namespace

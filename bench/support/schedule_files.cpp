/*
 * Builds configuration text in memory and writes text to disk. ScheduleText picks a generator by
 * the names that ScheduleKinds lists, lets it write as many whole groups of lines as fit, and
 * fills the rest with comment lines. A kind it does not know therefore gives padding alone.
 */
#include "support/schedule_files.h"

#include <fstream>

namespace {
std::string Numbered(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

// A block is ten lines long, which ScheduleText relies on when it divides by 10; adding or
// dropping a line here means changing that divisor.
std::string NestedBlock(int i) {
    std::string key = Numbered("c", i);
    return "#if defined(ALPHA)\n"
           "#if !defined(BETA)\n" +
           key + "=on\n"
                 "#elif 1\n" +
           key + "=off\n"
                 "#else\n" +
           key + "=never\n"
                 "#endif\n"
                 "#endif\n"
                 "// a comment\n";
}

int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}
}  // namespace

const std::vector<std::string>& ScheduleKinds() {
    static const std::vector<std::string> kinds = {"tasks", "repeat", "distinct", "refs", "nested", "defines"};
    return kinds;
}

std::string ScheduleText(const std::string& kind, int entries) {
    std::string text;
    if (kind == "tasks") {
        for (int i = 0; i < entries; ++i) text += "+task=10,1,job" + std::to_string(i) + ".cmd\n";
    } else if (kind == "repeat") {
        // The keys cycle through k0 to k9 while the values keep counting: of 25 entries, k4 gets
        // value4, value14 and value24.
        for (int i = 0; i < entries; ++i) text += Numbered("k", i % 10) + "=" + Numbered("value", i) + "\n";
    } else if (kind == "distinct") {
        for (int i = 0; i < entries; ++i) text += Numbered("key", i) + "=" + Numbered("value", i) + "\n";
    } else if (kind == "refs") {
        // A pair takes two lines, so an odd count leaves one line to the padding.
        for (int i = 0; i < entries / 2; ++i) {
            text += Numbered("d", i) + "=" + std::to_string(i) + "\n";
            text += Numbered("r", i) + "=<%%" + Numbered("d", i) + "%%>\n";
        }
    } else if (kind == "nested") {
        text = "#define ALPHA\n";
        // One line is already spent on the #define: 100 entries give 99 / 10 = 9 blocks, 91 lines
        // in all, and 9 lines of padding.
        for (int i = 0; i < (entries - 1) / 10; ++i) text += NestedBlock(i);
    } else if (kind == "defines") {
        for (int i = 0; i < entries / 4; ++i) {
            std::string name = Numbered("NAME", i);
            text += "#define " + name + "\n#if defined(" + name + ")\n" + Numbered("k", i) + "=1\n#endif\n";
        }
    }
    // Every kind has exactly `entries` lines.
    for (int lines = LineCount(text); lines < entries; ++lines) text += "// padding\n";
    return text;
}

std::string NeverDueSchedule(int tasks) {
    std::string text = "unit=60\n";
    // With a unit of 60 seconds, 10080 units make 604800 seconds, one week.
    for (int i = 0; i < tasks; ++i) text += "+task=10080,10080,/bin/true\n";
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps each line end a single byte on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

/*
 * Finds the program that a task's command line would start, then prints and counts what is wrong
 * with it. CheckTask has FindProgram choose stretches of the line by the system's path style, and
 * ProbeStretch probes each one. The probe left at the end is the one that is reported, even when
 * no file was found.
 */
#include "check/check_task.h"

#include <cstring>

#include "check/check_messages.h"
#include "foundation/ascii.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "platform/command_line_words.h"
#include "foundation/command_script.h"
#include "platform/process_starter.h"

namespace {

constexpr char kQuote = '"';

// The position of the first blank at or after from, or of the terminating zero.
int BlankFrom(const char* line, int from) {
    while (line[from] != '\0' && !IsBlank(line[from])) ++from;
    return from;
}

bool IsFile(const ProgramProbe& probe) {
    return probe.exists && probe.regularFile;
}

// Probes the first length bytes of start. A stretch too long for a path is
// reported, cut, as a program that does not exist; false then.
bool ProbeStretch(ProcessStarter& starter, const char* start, int length, ProgramProbe* probe) {
    char path[ProgramProbe::kPathSize];
    // Strictly less, since the terminating zero needs the last byte.
    bool fits = length < static_cast<int>(sizeof path);
    int copied = fits ? length : static_cast<int>(sizeof path) - 1;
    std::memcpy(path, start, static_cast<size_t>(copied));
    path[copied] = '\0';
    if (fits && ProbeProgramToStart(starter, path, probe)) return true;
    *probe = ProgramProbe{};
    // The reset has wiped the path too, and the report still has to name what was looked for.
    std::strcpy(probe->path, path);
    return false;
}

bool HoldsBlank(const char* text) {
    for (; *text; ++text) {
        if (IsBlank(*text)) return true;
    }
    return false;
}

const char* YesNo(bool answer) {
    return answer ? kYes : kNo;
}

// The POSIX launcher's own first word, escapes and all.
void FindPosixProgram(ProcessStarter& starter, const char* commandLine, ProgramProbe* probe) {
    char word[kValueSize];
    // Without a first word from the launcher's splitting, the raw text up to the first blank is
    // probed, so the report still has a path to show.
    if (FirstCommandWord(commandLine, word, sizeof word)) {
        ProbeStretch(starter, word, static_cast<int>(std::strlen(word)), probe);
    } else {
        ProbeStretch(starter, commandLine, BlankFrom(commandLine, 0), probe);
    }
}

}  // namespace

void FindProgram(ProcessStarter& starter, const char* commandLine, PathStyle style, ProgramProbe* probe,
                 bool* quoted) {
    *quoted = commandLine[0] == kQuote;
    if (style == PathStyle::kPosix) {
        FindPosixProgram(starter, commandLine, probe);
        return;
    }
    if (*quoted) {
        const char* start = commandLine + 1;
        const char* close = std::strchr(start, kQuote);
        // An opening quote that is never closed takes the rest of the line.
        int length = close ? static_cast<int>(close - start) : static_cast<int>(std::strlen(start));
        ProbeStretch(starter, start, length, probe);
        return;
    }
    int end = BlankFrom(commandLine, 0);
    // A first word that is a file ends the search, and so does one that could not be probed.
    if (!ProbeStretch(starter, commandLine, end, probe) || IsFile(*probe)) return;
    // The loop overwrites probe, so the first word's result is kept for the case that no longer
    // stretch is a file.
    ProgramProbe firstWord = *probe;
    while (commandLine[end] != '\0') {
        // With C:\Program Files\a.exe -x the first stretch ends at 10, before "Files"; the next
        // ends at 22 and gives C:\Program Files\a.exe. Starting at end + 1 stays inside the line
        // because line[end] is a blank here.
        end = BlankFrom(commandLine, end + 1);
        if (!ProbeStretch(starter, commandLine, end, probe)) break;
        if (IsFile(*probe)) return;
    }
    *probe = firstWord;
}

void CheckTask(ProcessStarter& starter, int number, int line, const char* commandLine, FILE* stream,
               CheckCounts* counts) {
    ProgramProbe probe;
    bool quoted = false;
    FindProgram(starter, commandLine, SystemPathStyle(), &probe, &quoted);
    PrintToStream(stream, kLinePrefix, line);
    PrintMaskedToStream(stream, kProgramFormat, number, probe.path, YesNo(probe.exists), YesNo(probe.regularFile),
                        YesNo(probe.executable));
    // One error at most for a task, however many of the answers are no.
    if (!IsFile(probe) || !probe.executable) ++counts->errors;
    // Under the Windows rules an unquoted path holds a blank only when a longer stretch than the
    // first word was found.
    if (!quoted && HoldsBlank(probe.path)) {
        PrintToStream(stream, kLinePrefix, line);
        PrintToStream(stream, kWarnUnquotedBlank, number);
        ++counts->warnings;
    }
    if (IsCommandScript(probe.path)) {
        PrintToStream(stream, kLinePrefix, line);
        PrintToStream(stream, kWarnCommandScript, number);
        ++counts->warnings;
    }
}

#include "program/install_words.h"

#include <cctype>
#include <cstring>

#include "foundation/console.h"
#include "host/host_messages.h"
#include "program/command_line.h"

namespace {

struct StartWord {
    const char* word;
    StartType start;
};

constexpr StartWord kStartWords[] = {
    {kStartDemand, StartType::kDemand},
    {kStartAuto, StartType::kAuto},
    {kStartDelayed, StartType::kDelayed},
};

// Start types are matched ignoring case, as packages' properties are often written "Auto".
bool SameWordIgnoringCase(const char* left, const char* right) {
    for (; *left && *right; ++left, ++right) {
        if (std::tolower(static_cast<unsigned char>(*left)) != std::tolower(static_cast<unsigned char>(*right))) {
            return false;
        }
    }
    // Equal only if both words ended together: a word that is just the beginning of the other does
    // not match.
    return *left == *right;
}

bool ReadStartType(const char* word, StartType* start) {
    for (const StartWord& candidate : kStartWords) {
        if (SameWordIgnoringCase(word, candidate.word)) {
            *start = candidate.start;
            return true;
        }
    }
    return false;
}

// A flag that may be given once.
bool SetFlag(const char* word, bool* flag) {
    if (*flag) return RefuseWords(PrintUsageLines, kInstallRepeatedWord, word);
    *flag = true;
    return true;
}

}  // namespace

bool ReadInstallRequest(int argc, char** argv, int first, InstallRequest* request) {
    bool startGiven = false;
    for (int i = first; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, kOptionStart) == 0) {
            if (startGiven) return RefuseWords(PrintUsageLines, kInstallRepeatedWord, word);
            if (i + 1 >= argc) return RefuseWords(PrintUsageLines, kInstallMissingStart);
            if (!ReadStartType(argv[++i], &request->start)) {
                return RefuseWords(PrintUsageLines, kInstallUnknownStart, argv[i]);
            }
            startGiven = true;
        } else if (std::strcmp(word, kOptionTakeOver) == 0) {
            if (!SetFlag(word, &request->takeOver)) return false;
        } else if (std::strcmp(word, kOptionReplaceOldExample) == 0) {
            if (!SetFlag(word, &request->replaceOldExample)) return false;
        } else {
            return RefuseWords(PrintUsageLines, kInstallUnknownWord, word);
        }
    }
    return true;
}

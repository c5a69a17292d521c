/*
 * Reads the words after the check word from left to right into a CheckRequest, and the first wrong
 * word ends the reading with a message and the usage line. The request's own fields record what
 * was already seen, so it must arrive with its defaults.
 */
#include "check/check_request.h"

#include <cstring>

#include "check/check_messages.h"
#include "foundation/console.h"
#include "foundation/service_names.h"

namespace {

void PrintCheckUsage() {
    ConsolePrint(kUsageCheck, kProgramName);
}

// A lone "-" is no option and passes as a file name.
bool IsOption(const char* word) {
    return word[0] == '-' && word[1] != '\0';
}

}  // namespace

bool ReadCheckRequest(int argc, char** argv, int first, CheckRequest* request) {
    for (int i = first; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, kOptionAsHost) == 0) {
            if (request->asHost) return RefuseWords(PrintCheckUsage, kRepeatedOption, word);
            if (request->allHosts) return RefuseWords(PrintCheckUsage, kBothHostOptions);
            // In "--as-host --no-programs" the second word counts as a missing name, not as a
            // computer.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || IsOption(argv[i + 1])) {
                return RefuseWords(PrintCheckUsage, kMissingHostName);
            }
            // Stepping over the name keeps the loop from taking it for the file.
            request->asHost = argv[++i];
        } else if (std::strcmp(word, kOptionAllHosts) == 0) {
            if (request->allHosts) return RefuseWords(PrintCheckUsage, kRepeatedOption, word);
            if (request->asHost) return RefuseWords(PrintCheckUsage, kBothHostOptions);
            request->allHosts = true;
        } else if (std::strcmp(word, kOptionNoPrograms) == 0) {
            if (request->noPrograms) return RefuseWords(PrintCheckUsage, kRepeatedOption, word);
            request->noPrograms = true;
        } else if (IsOption(word)) {
            return RefuseWords(PrintCheckUsage, kUnknownOption, word);
        } else if (request->file) {
            return RefuseWords(PrintCheckUsage, kExtraArgument, word);
        } else {
            request->file = word;
        }
    }
    return true;
}

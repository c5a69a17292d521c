#include "check/check_request.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "check/check_messages.h"
#include "foundation/console.h"
#include "foundation/service_names.h"

namespace {

bool Refuse(const char* format, ...) MORVANE_PRINTF(1, 2);

bool Refuse(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintMaskedToStreamV(ConsoleStream(), format, arguments);
    va_end(arguments);
    ConsolePrint(kUsageCheck, kProgramName);
    return false;
}

bool IsOption(const char* word) {
    return word[0] == '-' && word[1] != '\0';
}

}  // namespace

bool ReadCheckRequest(int argc, char** argv, int first, CheckRequest* request) {
    for (int i = first; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, kOptionAsHost) == 0) {
            if (request->asHost) return Refuse(kRepeatedOption, word);
            if (request->allHosts) return Refuse(kBothHostOptions);
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || IsOption(argv[i + 1])) {
                return Refuse(kMissingHostName);
            }
            request->asHost = argv[++i];
        } else if (std::strcmp(word, kOptionAllHosts) == 0) {
            if (request->allHosts) return Refuse(kRepeatedOption, word);
            if (request->asHost) return Refuse(kBothHostOptions);
            request->allHosts = true;
        } else if (std::strcmp(word, kOptionNoPrograms) == 0) {
            if (request->noPrograms) return Refuse(kRepeatedOption, word);
            request->noPrograms = true;
        } else if (IsOption(word)) {
            return Refuse(kUnknownOption, word);
        } else if (request->file) {
            return Refuse(kExtraArgument, word);
        } else {
            request->file = word;
        }
    }
    return true;
}

// One rule for the system's process creation and for the check.
#include "foundation/command_script.h"

#include <cstring>

namespace {

constexpr const char* kScriptExtensions[] = {".cmd", ".bat"};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// end is lower case.
bool EndsWithIgnoringCase(const char* text, const char* end) {
    size_t length = std::strlen(text);
    size_t endLength = std::strlen(end);
    if (length < endLength) return false;
    for (size_t i = 0; i < endLength; ++i) {
        if (LowerAscii(text[length - endLength + i]) != end[i]) return false;
    }
    return true;
}

}  // namespace

bool IsCommandScript(const char* path) {
    for (const char* extension : kScriptExtensions) {
        if (EndsWithIgnoringCase(path, extension)) return true;
    }
    return false;
}

bool ProbeProgramToStart(ProcessStarter& starter, const char* path, ProgramProbe* probe) {
    if (!starter.ProbeProgram(path, probe)) return false;
    if (probe->regularFile && starter.RunsCommandScripts() && IsCommandScript(probe->path)) probe->executable = true;
    return true;
}

// May include: <windows.h>. What a start of a program would meet.
#include <cstring>
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace {

// The system takes '/' as a separator too.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '\\' || *c == '/') name = c + 1;
    }
    return name;
}

bool EndsWithIgnoringCase(const char* text, const char* end) {
    size_t length = std::strlen(text);
    size_t endLength = std::strlen(end);
    return length >= endLength && lstrcmpiA(text + length - endLength, end) == 0;
}

// CreateProcessA runs command scripts through the command interpreter.
bool IsCommandScript(const char* path) {
    return EndsWithIgnoringCase(path, ".cmd") || EndsWithIgnoringCase(path, ".bat");
}

}  // namespace

// CreateProcessA adds ".exe" to a file name without an extension.
bool Win32Platform::ProbeProgram(const char* path, ProgramProbe* probe) {
    std::memset(probe, 0, sizeof *probe);
    const char* extension = std::strchr(FileNamePart(path), '.') ? "" : ".exe";
    if (std::strlen(path) + std::strlen(extension) >= sizeof probe->path) return false;
    std::strcpy(probe->path, path);
    std::strcat(probe->path, extension);
    DWORD attributes = GetFileAttributesA(probe->path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    probe->exists = true;
    probe->regularFile = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    DWORD binaryType;
    probe->executable =
        probe->regularFile && (IsCommandScript(probe->path) || GetBinaryTypeA(probe->path, &binaryType));
    return true;
}

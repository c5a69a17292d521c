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

}  // namespace

// CreateProcessA adds ".exe" to a file name without an extension.
bool Win32ProcessStarter::ProbeProgram(const char* path, ProgramProbe* probe) {
    std::memset(probe, 0, sizeof *probe);
    const char* extension = std::strchr(FileNamePart(path), '.') ? "" : ".exe";
    if (std::strlen(path) + std::strlen(extension) >= sizeof probe->path) return false;
    std::strcpy(probe->path, path);
    std::strcat(probe->path, extension);
    DWORD attributes = GetFileAttributesA(probe->path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    probe->exists = true;
    probe->regularFile = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // A command script, which CreateProcessA runs through the command interpreter, is
    // not told here: see RunsCommandScripts.
    DWORD binaryType;
    probe->executable = probe->regularFile && GetBinaryTypeA(probe->path, &binaryType);
    return true;
}

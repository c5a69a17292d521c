#include "foundation/base_path.h"

#include <cstring>

#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "platform/error_codes.h"
#include "platform/path_rules.h"
#include "platform/file_system.h"

namespace {
char g_basePath[kLongPathSize];
bool g_basePathComputed = false;
// Why the executable's path could not be had: the system's code; 0 once it was.
uint32_t g_basePathError = 0;

// The file-name part: after the last separator, or the whole path without one.
// Windows paths: the last backslash, else the last '/'. POSIX paths: the last
// '/' only, a backslash being an ordinary character of a name.
const char* FileNamePart(const char* path, PathStyle style) {
    const char* separator = style == PathStyle::kWindows ? std::strrchr(path, '\\') : nullptr;
    if (!separator) separator = std::strrchr(path, '/');
    return separator ? separator + 1 : path;
}
}  // namespace

bool BuildBasePath(const char* executable, PathStyle style, char* out) {
    const char* fileName = FileNamePart(executable, style);
    size_t directoryLength = static_cast<size_t>(fileName - executable);

    // The name as the directory stores it, so an 8.3 alias or another letter
    // case becomes the name on disk.
    char storedName[kLongPathSize];
    if (CurrentFileSystem().DirectoryEntryName(executable, storedName, sizeof storedName, nullptr)) fileName = storedName;

    const char* dot = std::strrchr(fileName, '.');
    size_t nameLength = dot ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
    if (directoryLength + nameLength > static_cast<size_t>(SystemPathSize() - kExtensionRoom)) return false;

    std::memcpy(out, executable, directoryLength);
    std::memcpy(out + directoryLength, fileName, nameLength);
    out[directoryLength + nameLength] = '\0';
    return true;
}

const char* ModuleBasePath() {
    if (g_basePathComputed) return g_basePath;
    char executable[kLongPathSize];
    uint32_t error = kNoError;
    if (!CurrentFileSystem().ExecutablePath(executable, sizeof executable, &error)) {
        g_basePathError = error != kNoError ? error : GeneralFailureErrorCode();
        std::strcpy(g_basePath, kDefaultBasePath);  // and ask again next time
        return g_basePath;
    }
    executable[kLongPathSize - 1] = '\0';
    g_basePathError = 0;
    // A path too long for its extensions stays "default" for good: the
    // executable's path will not get shorter by asking again.
    if (!BuildBasePath(executable, SystemPathStyle(), g_basePath)) {
        std::strcpy(g_basePath, kDefaultBasePath);
        g_basePathError = NameTooLongErrorCode();
    }
    g_basePathComputed = true;
    return g_basePath;
}

bool ModuleBasePathKnown(uint32_t* error) {
    ModuleBasePath();
    *error = g_basePathError;
    return g_basePathError == 0;
}

// The base path always leaves room for the extension (SystemPathSize() less kExtensionRoom).
void DefaultConfigPath(char* out) {
    const char* base = ModuleBasePath();
    size_t length = std::strlen(base);
    std::memcpy(out, base, length);
    std::memcpy(out + length, kConfigExtension, sizeof kConfigExtension);
}

void ResetModuleBasePath() {
    std::strcpy(g_basePath, kDefaultBasePath);
    g_basePathComputed = false;
    g_basePathError = 0;
}

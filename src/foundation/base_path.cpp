#include "foundation/base_path.h"

#include <cstring>

#include "foundation/foundation_texts.h"
#include "foundation/limits.h"
#include "platform/error_codes.h"
#include "platform/path_rules.h"
#include "platform/file_system.h"

namespace {

// The file-name part: after the last separator, or the whole path without one.
// Windows paths: the last backslash, else the last '/'. POSIX paths: the last
// '/' only, a backslash being an ordinary character of a name.
const char* FileNamePart(const char* path, PathStyle style) {
    const char* separator = style == PathStyle::kWindows ? std::strrchr(path, '\\') : nullptr;
    if (!separator) separator = std::strrchr(path, '/');
    return separator ? separator + 1 : path;
}
}  // namespace

bool BuildBasePath(FileSystem& files, const char* executable, PathStyle style, char* out) {
    const char* fileName = FileNamePart(executable, style);
    size_t directoryLength = static_cast<size_t>(fileName - executable);

    // The name as the directory stores it, so an 8.3 alias or another letter
    // case becomes the name on disk.
    char storedName[kLongPathSize];
    if (files.DirectoryEntryName(executable, storedName, sizeof storedName, nullptr)) fileName = storedName;

    const char* dot = std::strrchr(fileName, '.');
    size_t nameLength = dot ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
    if (directoryLength + nameLength > static_cast<size_t>(SystemPathSize() - kExtensionRoom)) return false;

    std::memcpy(out, executable, directoryLength);
    std::memcpy(out + directoryLength, fileName, nameLength);
    out[directoryLength + nameLength] = '\0';
    return true;
}

bool ModuleBasePath(FileSystem& files, char* out, uint32_t* error) {
    char executable[kLongPathSize];
    uint32_t code = kNoError;
    if (!files.ExecutablePath(executable, sizeof executable, &code)) {
        std::strcpy(out, kDefaultBasePath);
        SetError(error, code != kNoError ? code : GeneralFailureErrorCode());
        return false;
    }
    executable[kLongPathSize - 1] = '\0';
    if (!BuildBasePath(files, executable, SystemPathStyle(), out)) {
        std::strcpy(out, kDefaultBasePath);
        SetError(error, NameTooLongErrorCode());
        return false;
    }
    SetError(error, kNoError);
    return true;
}

// The base path always leaves room for the extension (SystemPathSize() less kExtensionRoom).
void DefaultConfigPath(FileSystem& files, char* out) {
    ModuleBasePath(files, out, nullptr);
    std::strcat(out, kConfigExtension);
}

const char* KeptBasePath::Get() {
    if (!known_) known_ = ModuleBasePath(files_, path_, nullptr);
    return path_;
}

#include "host/old_example.h"

#include <cstdio>
#include <cstring>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/error_text.h"
#include "foundation/limits.h"
#include "foundation/sha256.h"
#include "host/host_messages.h"
#include "platform/error_codes.h"
#include "platform/platform.h"

namespace {

bool PathWithExtension(const char* basePath, const char* extension, char* path) {
    int length = std::snprintf(path, kPathSize, "%s%s", basePath, extension);
    return length > 0 && length < kPathSize;
}

// The SHA-256 of the file as lower-case hexadecimal; false when it cannot be read.
bool FileSha256(FileSystem& files, const char* path, char* hex) {
    FILE* file = files.OpenReadFile(path, nullptr);
    if (!file) return false;
    Sha256 hash;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) hash.Add(chunk, got);
    bool read = !std::ferror(file);
    std::fclose(file);
    if (read) hash.FinishHex(hex);
    return read;
}

bool Report(ErrorTexts& texts, const char* path, uint32_t error) {
    char text[kLastErrorTextSize];
    ConsolePrint(kOldExampleReplaceFailed, path, LastErrorText(texts, error, text, sizeof text));
    return false;
}

// The example's bytes, all of them; false when it cannot be read or is larger than an example is.
bool ReadExample(FileSystem& files, const char* path, char* bytes, size_t* size, uint32_t* error) {
    FILE* file = files.OpenReadFile(path, error);
    if (!file) return false;
    *size = std::fread(bytes, 1, kExampleSizeLimit, file);
    bool whole = !std::ferror(file) && std::fgetc(file) == EOF;
    std::fclose(file);
    if (!whole) *error = NameTooLongErrorCode();
    return whole;
}

// The standard library leaves no code of the platform's behind.
bool WriteSchedule(const char* path, const char* bytes, size_t size, uint32_t* error) {
    FILE* file = std::fopen(path, "wb");
    bool written = file && std::fwrite(bytes, 1, size, file) == size;
    // fclose flushes what is still buffered, so a full disk may show only here.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) *error = GeneralFailureErrorCode();
    return written;
}

}  // namespace

bool ReplaceOldExampleSchedule(const Platform& platform) {
    char basePath[kLongPathSize];
    ModuleBasePath(platform.files, basePath, nullptr);
    char schedule[kPathSize];
    char example[kPathSize];
    if (!PathWithExtension(basePath, kScheduleExtension, schedule) ||
        !PathWithExtension(basePath, kWindowsExampleExtension, example)) {
        return Report(platform.errors, basePath, NameTooLongErrorCode());
    }
    char hex[kSha256HexSize];
    if (!FileSha256(platform.files, schedule, hex) || std::strcmp(hex, kOldExampleSha256) != 0) return true;
    static char bytes[kExampleSizeLimit];
    size_t size = 0;
    uint32_t error = kNoError;
    if (!ReadExample(platform.files, example, bytes, &size, &error)) return Report(platform.errors, example, error);
    if (!WriteSchedule(schedule, bytes, size, &error)) return Report(platform.errors, schedule, error);
    ConsolePrint(kOldExampleReplaced, schedule);
    return true;
}

/*
 * Puts fuzz inputs on disk in a per-process directory and judges from the raw bytes whether they
 * count as text. The directory is made when a path is first asked for; both writers share one
 * helper that aborts on failure, so no target goes on with a partly written input.
 */
#include "fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/limits.h"

namespace {
// Plain storage: the removal at exit runs after static strings are gone.
char g_directory[64];

void RemoveDirectory() {
    // With the error code, a failed removal is ignored instead of thrown during exit.
    std::error_code error;
    std::filesystem::remove_all(g_directory, error);
}

std::string MakeDirectory() {
    std::snprintf(g_directory, sizeof g_directory, "/dev/shm/morvane-fuzz-%d", static_cast<int>(getpid()));
    std::filesystem::create_directories(g_directory);
    std::atexit(RemoveDirectory);
    return g_directory;
}

void WriteTo(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // Buffered bytes may fail to reach the file only at fclose, so its result counts too.
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}
}  // namespace

const std::string& FuzzDirectory() {
    static const std::string directory = MakeDirectory();
    return directory;
}

std::string FuzzExecutablePath() {
    return FuzzDirectory() + "/morvane";
}

const std::string& WriteFuzzInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzExecutablePath() + ".ini";
    WriteTo(path, data, size);
    return path;
}

std::string WriteFuzzFile(const char* name, const void* data, size_t size) {
    std::string path = FuzzDirectory() + "/" + name;
    WriteTo(path, data, size);
    return path;
}

bool IsNoTextFile(const uint8_t* data, size_t size) {
    const bool little = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const bool big = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    if (!little && !big) return std::memchr(data, 0, size) != nullptr;
    if (size % 2 != 0) return true;
    for (size_t i = 2; i + 1 < size; i += 2) {
        const unsigned unit = little ? data[i] | (data[i + 1] << 8) : (data[i] << 8) | data[i + 1];
        if (unit == '\n' || unit == '\r') return false;
    }
    // Without a line end unit, single bytes decide: FF FE 0A 01 holds the unit 0x010A, but its
    // byte 0A makes the result true.
    const bool byteLineEnd =
        std::memchr(data + 2, '\n', size - 2) != nullptr || std::memchr(data + 2, '\r', size - 2) != nullptr;
    // A mark alone leaves size - 2 at 0 and counts as text.
    return byteLineEnd || size - 2 > 2 * static_cast<size_t>(kLineSize - 1);
}

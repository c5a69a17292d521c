#include "fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
// Plain storage: the removal at exit runs after static strings are gone.
char g_directory[64];

void RemoveDirectory() {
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

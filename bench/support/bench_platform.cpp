#include "support/bench_platform.h"

#include <chrono>
#include <cstring>

#include "foundation/base_path.h"

namespace {
bool CopyOut(const std::string& text, char* buffer, int size) {
    if (size <= 0 || static_cast<int>(text.size()) >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}
}  // namespace

int64_t WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

BenchPlatform::BenchPlatform(std::string executablePath)
    : system_(SystemPlatform()), executablePath_(std::move(executablePath)) {}

bool BenchPlatform::ExecutablePath(char* buffer, int size) {
    return CopyOut(executablePath_, buffer, size);
}

bool BenchPlatform::DirectoryEntryName(const char* path, char* name, int size) {
    const char* part = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') part = p + 1;
    }
    return CopyOut(part, name, size);
}

bool BenchPlatform::ReadFileTimes(const char* path, FileTimes* times) {
    if (stampFileTimeReads) lastFileTimeRead = WallNanoseconds();
    return system_.ReadFileTimes(path, times);
}

void BenchPlatform::SleepSeconds(uint32_t seconds) {
    ++sleeps;
    if (onSleep) onSleep(seconds);
}

PlatformScope::PlatformScope(Platform& platform) : previous_(SetPlatform(&platform)) {
    ResetModuleBasePath();
}

PlatformScope::~PlatformScope() {
    SetPlatform(previous_);
    ResetModuleBasePath();
}

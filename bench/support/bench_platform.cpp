/*
 * Lets the real worker run inside a benchmark process by replacing the parts of the system's
 * platform that would tie it to an installed program or to real waiting. The file system answers
 * with a chosen executable path and passes file looks on to the real one, noting their time on
 * request. The clock turns the long wait after a pass into a callback and returns at once, so
 * passes follow each other until the callback has the run stopped.
 */
#include "support/bench_platform.h"

#include <chrono>
#include <cstring>

#include "scheduler/worker_messages.h"

namespace {
bool CopyOut(const std::string& text, char* buffer, int size) {
    // The size counts the terminating zero: 8 bytes hold 7 characters. A longer text is refused
    // whole, leaving the buffer untouched.
    if (size <= 0 || static_cast<int>(text.size()) >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The system's platform but for the benchmark's parts.
Platform WithBenchParts(FileSystem& files, BenchClock& clock, ProcessStarter& processes, ServiceHost& service) {
    const Platform system = SystemPlatform();
    return Platform{files, system.access, system.encoding, system.errors, processes, system.identity,
                    clock, clock,         system.events,   system.console, service,  system.registry};
}
}  // namespace

// Calendar time, because it is compared with start times that other processes write.
int64_t WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

BenchFileSystem::BenchFileSystem(std::string executablePath) : executablePath_(std::move(executablePath)) {}

bool BenchFileSystem::ExecutablePath(char* buffer, int size, uint32_t*) {
    return CopyOut(executablePath_, buffer, size);
}

bool BenchFileSystem::DirectoryEntryName(const char* path, char* name, int size, uint32_t*) {
    const char* part = path;
    for (const char* p = path; *p; ++p) {
        // Both separators count, and the path text alone decides: "/tmp/a/morvane.ini" gives
        // "morvane.ini", without a look at the disk.
        if (*p == '/' || *p == '\\') part = p + 1;
    }
    return CopyOut(part, name, size);
}

bool BenchFileSystem::ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) {
    // Taken before the read, so that the look itself falls inside the measured span; each later
    // look overwrites it.
    if (stampFileTimeReads) lastFileTimeRead = WallNanoseconds();
    return inner_.ReadFileTimes(path, times, error);
}

bool BenchFileSystem::LookAtFile(const char* path, FileLook* look, uint32_t* error) {
    if (stampFileTimeReads) lastFileTimeRead = WallNanoseconds();
    return inner_.LookAtFile(path, look, error);
}

bool BenchFileSystem::ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) {
    if (stampFileTimeReads) lastFileTimeRead = WallNanoseconds();
    return inner_.ReadPathTimes(path, times, error);
}

// The first load waits at most its patience and the settling time; the wait after a
// pass is for the next due time or the fallback wake.
WakeReason BenchClock::Wait(int64_t milliseconds) {
    // A wait of exactly this sum still really sleeps; only a longer one counts as the end of a
    // pass.
    if (milliseconds <= kFirstLoadPatienceMilliseconds + kSettleMilliseconds) return SystemWaiter().Wait(milliseconds);
    ++passEnds;
    if (onPassEnd) onPassEnd(milliseconds);
    return WakeReason::kTimeUp;
}

BenchPlatform::BenchPlatform(BenchFileSystem& files, BenchClock& clock, ProcessStarter& processes)
    : platform_(WithBenchParts(files, clock, processes, serviceManager_)) {}

// The system's own platform with three things changed for measurements: the
// executable seems to live in a directory of the benchmark's choosing, the
// service manager is not there, and the wait that ends a pass does not wait but
// hands control to the benchmark, which may stop the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/file_system_decorator.h"
#include "platform/platform.h"
#include "platform/process_starter.h"
#include "platform/service_host.h"
#include "platform/wait.h"

// The executable's path and directory entry are the benchmark's.
class BenchFileSystem : public FileSystemDecorator {
public:
    // executablePath: the full path the program seems to run from.
    explicit BenchFileSystem(std::string executablePath);

    // When set, the calendar time (nanoseconds) of the latest ReadFileTimes call is kept.
    bool stampFileTimeReads = false;
    int64_t lastFileTimeRead = 0;

    bool ExecutablePath(char* buffer, int size, uint32_t* error) override;
    bool DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) override;
    bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) override;
    // The system's own look, one open as the program takes it (the decorator's default
    // would add a stat of the path), kept as a read of the times like ReadFileTimes.
    bool LookAtFile(const char* path, FileLook* look, uint32_t* error) override;
    // The system's own glance at the path, kept as a read of the times too.
    bool ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) override;

private:
    std::string executablePath_;
};

// The system's clocks, file watch and waits, except that a wait longer than the
// first load's waits (the one that ends a pass) is handed to the benchmark.
class BenchClock : public Clock, public Waiter {
public:
    // Called instead of every wait that ends a pass, with the milliseconds asked; the
    // run goes on when it returns, as if the time were up.
    std::function<void(int64_t milliseconds)> onPassEnd;
    int passEnds = 0;

    int64_t Now() override { return SystemClock().Now(); }
    int64_t SteadyMilliseconds() override { return SystemClock().SteadyMilliseconds(); }
    void SleepSeconds(uint32_t seconds) override { SystemClock().SleepSeconds(seconds); }
    void InterruptSleeps() override { SystemClock().InterruptSleeps(); }
    void ResumeSleeps() override { SystemClock().ResumeSleeps(); }
    bool WatchFile(const char* path) override { return SystemWaiter().WatchFile(path); }
    void StopWatching() override { SystemWaiter().StopWatching(); }
    WakeReason Wait(int64_t milliseconds) override;
};

// No service manager: the program is never run as a service.
class AbsentServiceManager : public ServiceHost {
public:
    bool RunService(const char*, ServiceCallbacks&, uint32_t*) override { return false; }
    bool StartedByServiceManager() override { return false; }
};

// Calendar time in nanoseconds since 1970, the clock the launched children read.
int64_t WallNanoseconds();

// The system's platform with the benchmark's file system and clock (its waiter too),
// the absent service manager, and the given process starter (the system's unless
// one is given). Every part handed in must outlive it.
class BenchPlatform {
public:
    BenchPlatform(BenchFileSystem& files, BenchClock& clock, ProcessStarter& processes = SystemProcessStarter());
    BenchPlatform(const BenchPlatform&) = delete;
    BenchPlatform& operator=(const BenchPlatform&) = delete;

    const Platform& Interfaces() const { return platform_; }

private:
    AbsentServiceManager serviceManager_;
    const Platform platform_;
};

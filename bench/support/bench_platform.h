// The system's own platform with three things changed for measurements: the
// executable seems to live in a directory of the benchmark's choosing, the
// service manager is not there (status reports succeed), and a sleep does not
// sleep but hands control to the benchmark, which may stop the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

class BenchPlatform : public Platform {
public:
    // executablePath: the full path the program seems to run from.
    explicit BenchPlatform(std::string executablePath);

    // Called instead of every sleep; the run goes on when it returns.
    std::function<void(uint32_t seconds)> onSleep;
    // When set, the calendar time (nanoseconds) of the latest ReadFileTimes call is kept.
    bool stampFileTimeReads = false;
    int64_t lastFileTimeRead = 0;
    int sleeps = 0;

    uint32_t LastError() override { return system_.LastError(); }
    void SetLastErrorCode(uint32_t code) override { system_.SetLastErrorCode(code); }
    bool ErrorText(uint32_t code, char* buffer, int size) override { return system_.ErrorText(code, buffer, size); }
    bool ExecutablePath(char* buffer, int size) override;
    bool DirectoryEntryName(const char* path, char* name, int size) override;
    bool ComputerName(char* buffer, int size) override { return system_.ComputerName(buffer, size); }
    FILE* OpenLogFile(const char* path) override { return system_.OpenLogFile(path); }
    bool ReadFileTimes(const char* path, FileTimes* times) override;
    FILE* OpenReadFile(const char* path) override { return system_.OpenReadFile(path); }
    bool StartProcess(char* commandLine) override { return system_.StartProcess(commandLine); }
    bool ProbeProgram(const char* path, ProgramProbe* probe) override { return system_.ProbeProgram(path, probe); }
    FILE* OpenScratchStream() override { return system_.OpenScratchStream(); }
    int64_t Now() override { return system_.Now(); }
    void SleepSeconds(uint32_t seconds) override;
    void InterruptSleeps() override {}
    void ResumeSleeps() override {}
    bool StartDispatcher(const char*, ServiceMainRoutine) override { return false; }
    StatusHandle RegisterControlHandler(const char*, ServiceControlRoutine) override { return 1; }
    bool SendServiceStatus(StatusHandle, const ServiceStatus&) override { return true; }
    bool WriteErrorEvent(const char*, const char*, const char*) override { return true; }
    bool InstallConsoleHandler(ConsoleStopRoutine, void (*)()) override { return true; }
    ManagerHandle OpenManager() override { return 0; }
    ManagerHandle CreateManagedService(ManagerHandle, const char*, const char*, const char*) override { return 0; }
    ManagerHandle OpenManagedService(ManagerHandle, const char*) override { return 0; }
    bool SendStopControl(ManagerHandle, ServiceStatus*) override { return false; }
    bool QueryManagedService(ManagerHandle, ServiceStatus*) override { return false; }
    bool DeleteManagedService(ManagerHandle) override { return false; }
    void CloseManagerHandle(ManagerHandle) override {}
    bool DescribeManagedService(ManagerHandle, const char*) override { return false; }
    bool AddEventSource(const char*, const char*) override { return false; }
    bool DeleteEventSource(const char*) override { return false; }

private:
    Platform& system_;
    std::string executablePath_;
};

// Calendar time in nanoseconds since 1970, the clock the launched children read.
int64_t WallNanoseconds();

// Puts a platform in place for one scope and forgets the cached base path both ways.
class PlatformScope {
public:
    explicit PlatformScope(Platform& platform);
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    Platform* previous_;
};

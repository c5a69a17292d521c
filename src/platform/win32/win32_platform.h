// The Windows build's platform: the ANSI Win32 routines, one class for each interface.
#pragma once

#include "platform/clock.h"
#include "platform/console_events.h"
#include "platform/error_texts.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/process_starter.h"
#include "platform/service_host.h"
#include "platform/service_registry.h"
#include "platform/wait.h"

class Win32FileSystem : public FileSystem {
public:
    bool ExecutablePath(char* buffer, int size, uint32_t* error) override;
    bool DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) override;
    bool ComputerName(char* buffer, int size, uint32_t* error) override;
    FILE* OpenLogFile(const char* path, uint32_t* error) override;
    bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) override;
    bool ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) override;
    FILE* OpenReadFile(const char* path, uint32_t* error) override;
    FILE* OpenScratchStream(uint32_t* error) override;
    bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) override;
    bool MillisecondsSinceChange(const char* path, int64_t* milliseconds) override;
    WriterState WriterOf(const char* path) override;
    bool LookAtFile(const char* path, FileLook* look, uint32_t* error) override;
    bool HeldByAnotherProcess(uint32_t error) override;
    LockOutcome TakeLock(const char* path, LockHandle* lock, uint32_t* error) override;
    void ReleaseLock(LockHandle lock) override;
};

class Win32ProcessStarter : public ProcessStarter {
public:
    bool StartFollowed(char* commandLine, StartedProcess* started, uint32_t* error) override;
    bool Follow(const StartedProcess& process) override;
    int TakeEnded(ProcessEnd* ends, int capacity) override;
    int FollowedCount() override;
    bool StartProcess(char* commandLine, uint32_t* error) override;
    bool ProbeProgram(const char* path, ProgramProbe* probe) override;
    bool RunsCommandScripts() override { return true; }
};

class Win32Clock : public Clock {
public:
    int64_t Now() override;
    void SleepSeconds(uint32_t seconds) override;
    void InterruptSleeps() override;
    void ResumeSleeps() override;
    int64_t SteadyMilliseconds() override;
};

class Win32Waiter : public Waiter {
public:
    bool WatchFile(const char* path) override;
    void StopWatching() override;
    WakeReason Wait(int64_t milliseconds) override;
};

// The clock's stop wake (clock.cpp), for the waits of wait.cpp: the event that
// InterruptSleeps sets (a HANDLE; null: none).
void* SleepWakeEvent();

class Win32ErrorTexts : public ErrorTexts {
public:
    bool ErrorText(uint32_t code, char* buffer, int size) override;
};

class Win32ServiceHost : public ServiceHost {
public:
    bool RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) override;
    bool StartedByServiceManager() override;
};

class Win32ServiceRegistry : public ServiceRegistry {
public:
    void InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) override;
    void RemoveService(const char* name, const char* eventSource, StopWatcher& watcher,
                       ServiceTaskOutcome* outcome) override;
    bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) override;
};

class Win32EventLog : public EventLog {
public:
    bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                         uint32_t* error) override;
    bool WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text, uint32_t* error) override;
};

class Win32ConsoleEvents : public ConsoleEvents {
public:
    bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)(), uint32_t* error) override;
};

// The Linux build's platform: POSIX calls standing in for the Windows routines,
// one class for each interface.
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

class PosixFileSystem : public FileSystem {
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
    // Stamps, age and writer from one open.
    bool LookAtFile(const char* path, FileLook* look, uint32_t* error) override;
    LockOutcome TakeLock(const char* path, LockHandle* lock, uint32_t* error) override;
    void ReleaseLock(LockHandle lock) override;
};

// The file's descriptor as ReadFileTimes opens it (-1 and errno when it cannot).
int OpenForStamps(const char* path);
// The stamps of the regular file open at descriptor, and the calendar time in
// milliseconds of the later of its modification and status-change times; 0, or the
// errno value that tells why not (EISDIR, EINVAL for anything but a regular file).
int ReadDescriptorTimes(int descriptor, FileTimes* times, int64_t* changedAt);

class PosixProcessStarter : public ProcessStarter {
public:
    bool StartFollowed(char* commandLine, StartedProcess* started, uint32_t* error) override;
    bool Follow(const StartedProcess& process) override;
    int TakeEnded(ProcessEnd* ends, int capacity) override;
    int FollowedCount() override;
    bool StartProcess(char* commandLine, uint32_t* error) override;
    bool ProbeProgram(const char* path, ProgramProbe* probe) override;
};

class PosixClock : public Clock {
public:
    int64_t Now() override;
    void SleepSeconds(uint32_t seconds) override;
    void InterruptSleeps() override;
    void ResumeSleeps() override;
    int64_t SteadyMilliseconds() override;
};

class PosixWaiter : public Waiter {
public:
    bool WatchFile(const char* path) override;
    void StopWatching() override;
    WakeReason Wait(int64_t milliseconds) override;
};

// The clock's stop wake (clock.cpp), for the waits of wait.cpp: the descriptor
// that InterruptSleeps makes readable (-1: none), and whether sleeps are interrupted.
int SleepWakeDescriptor();
bool SleepsInterrupted();

class PosixErrorTexts : public ErrorTexts {
public:
    bool ErrorText(uint32_t code, char* buffer, int size) override;
};

class PosixServiceHost : public ServiceHost {
public:
    bool RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) override;
    bool StartedByServiceManager() override;
};

// systemd is told about unit files only when it manages them: see installer.cpp.
class PosixServiceRegistry : public ServiceRegistry {
public:
    // Whether systemd manages the unit directory: the machine says (systemd runs and
    // the directory is its own), or a test's stand-in systemctl plays a systemd that
    // runs and owns whichever unit directory is set.
    enum class Systemd { kAsTheMachineSays, kPlayedByTest };
    explicit PosixServiceRegistry(Systemd systemd = Systemd::kAsTheMachineSays) : systemd_(systemd) {}

    void InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) override;
    void RemoveService(const char* name, const char* eventSource, StopWatcher& watcher,
                       ServiceTaskOutcome* outcome) override;
    bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) override;

private:
    // Only then is systemd told about unit files, asked to stop the service and asked for its state.
    bool SystemdManagesUnits() const;

    Systemd systemd_;
};

class PosixEventLog : public EventLog {
public:
    bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                         uint32_t* error) override;
    bool WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text, uint32_t* error) override;
};

class PosixConsoleEvents : public ConsoleEvents {
public:
    bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)(), uint32_t* error) override;
};

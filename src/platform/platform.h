// The operating system as the rest of Morvane sees it. Neutral values only:
// no system header may be included here or by any caller of this file.
#pragma once

#include <cstdint>
#include <cstdio>

// A file's three stamps, each a 64-bit count in the system's own file-time unit, and its size.
struct FileTimes {
    uint64_t creation;
    uint64_t lastAccess;
    uint64_t lastWrite;
    uint64_t size = 0;  // in bytes
};

// The service status record, field for field as the service manager keeps it.
struct ServiceStatus {
    uint32_t serviceType;
    uint32_t currentState;
    uint32_t controlsAccepted;
    uint32_t win32ExitCode;
    uint32_t serviceSpecificExitCode;
    uint32_t checkPoint;
    uint32_t waitHint;
};

// Values of the service manager's protocol (the same numbers on every platform).
constexpr uint32_t kServiceWin32OwnProcess = 0x10;
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;
constexpr uint32_t kServiceAcceptStop = 1;
constexpr uint32_t kServiceControlStop = 1;
constexpr uint32_t kServiceControlInterrogate = 4;
constexpr uint32_t kNoError = 0;

// What a start of a program would meet, by the system's own rules for finding it.
struct ProgramProbe {
    static constexpr int kPathSize = 4096;  // a path of any system's (Windows' own hold 260)
    char path[kPathSize];  // the file the system would run (Windows: ".exe" added to a name without extension)
    bool exists;
    bool regularFile;
    bool executable;
};

// Console stop events.
constexpr uint32_t kConsoleCtrlC = 0;
constexpr uint32_t kConsoleCtrlBreak = 1;

// Opaque handles; 0 is the null handle.
using StatusHandle = uintptr_t;
using ManagerHandle = uintptr_t;

using ServiceMainRoutine = void (*)(int argc, char** argv);
using ServiceControlRoutine = void (*)(uint32_t control);
using ConsoleStopRoutine = bool (*)(uint32_t event);

// Every call that fails leaves its system error code for LastError(), as the
// calling thread's last error does on Windows; a call that succeeds may leave it as it was.
class Platform {
public:
    virtual ~Platform() = default;

    // Errors.
    virtual uint32_t LastError() = 0;
    virtual void SetLastErrorCode(uint32_t code) = 0;
    // The system's text for code, as the system gives it (trailing line breaks
    // included); false, with buffer empty, when the system has none.
    virtual bool ErrorText(uint32_t code, char* buffer, int size) = 0;

    // Files and names.
    virtual bool ExecutablePath(char* buffer, int size) = 0;
    // The name that the directory entry of path carries (no directory part).
    virtual bool DirectoryEntryName(const char* path, char* name, int size) = 0;
    virtual bool ComputerName(char* buffer, int size) = 0;
    // The log file opened for appending, created when absent; null when it cannot be opened.
    virtual FILE* OpenLogFile(const char* path) = 0;
    virtual bool ReadFileTimes(const char* path, FileTimes* times) = 0;
    // An existing regular file opened for reading in binary mode, never blocking;
    // null, with the last error set, when it cannot be opened or is anything but
    // a regular file (a directory, a FIFO, a device). The caller fcloses it.
    virtual FILE* OpenReadFile(const char* path) = 0;

    // Processes: start commandLine as an independent process, never waited for.
    // The buffer is the caller's and may be written into.
    virtual bool StartProcess(char* commandLine) = 0;
    // Looks at the program path as a start would, starting nothing; false when
    // the path does not fit probe->path (probe then says nothing exists).
    virtual bool ProbeProgram(const char* path, ProgramProbe* probe) = 0;
    // A new, empty scratch file for reading and writing, removed when closed; null when none could be made.
    virtual FILE* OpenScratchStream() = 0;

    // Time.
    virtual int64_t Now() = 0;
    virtual void SleepSeconds(uint32_t seconds) = 0;
    // Every SleepSeconds in progress and every later one returns at once. Safe to
    // call from any thread and, on POSIX, from a signal handler.
    virtual void InterruptSleeps() = 0;
    // Undoes InterruptSleeps: later sleeps last their full time again.
    virtual void ResumeSleeps() = 0;

    // Service side of the service manager.
    virtual bool StartDispatcher(const char* serviceName, ServiceMainRoutine routine) = 0;
    virtual StatusHandle RegisterControlHandler(const char* serviceName, ServiceControlRoutine routine) = 0;
    virtual bool SendServiceStatus(StatusHandle handle, const ServiceStatus& status) = 0;
    // One error entry with two strings; false when the event source could not be registered.
    virtual bool WriteErrorEvent(const char* source, const char* first, const char* second) = 0;

    // Console stop events (Ctrl+C, Ctrl+Break) go to routine on a thread of the platform's,
    // and output to a console that has gone (a closed pipe) fails instead of ending the process.
    // False, with the error, when that thread cannot be had; where the system allows, the
    // events then go to stopOnly instead, in signal context (it must be async-signal-safe).
    virtual bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)()) = 0;

    // Installer side of the service manager.
    virtual ManagerHandle OpenManager() = 0;
    // An own-process, demand-start service under LocalSystem, with normal error control.
    virtual ManagerHandle CreateManagedService(ManagerHandle manager, const char* name,
                                               const char* displayName, const char* commandLine) = 0;
    virtual ManagerHandle OpenManagedService(ManagerHandle manager, const char* name) = 0;
    virtual bool SendStopControl(ManagerHandle service, ServiceStatus* status) = 0;
    virtual bool QueryManagedService(ManagerHandle service, ServiceStatus* status) = 0;
    virtual bool DeleteManagedService(ManagerHandle service) = 0;
    virtual void CloseManagerHandle(ManagerHandle handle) = 0;
    // The one-line description that the services console shows for service.
    virtual bool DescribeManagedService(ManagerHandle service, const char* description) = 0;
    // The application log's event source, with the file that holds its message table.
    virtual bool AddEventSource(const char* source, const char* messageFile) = 0;
    virtual bool DeleteEventSource(const char* source) = 0;
};

// The platform in use: the system's own unless a test put another in place.
Platform& CurrentPlatform();
// Puts platform in place (null restores the system's) and returns the one it replaces.
Platform* SetPlatform(Platform* platform);
// The real platform of this build.
Platform& SystemPlatform();

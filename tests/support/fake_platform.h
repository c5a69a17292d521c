// A platform for tests: simulated time, recorded calls, and any call made to fail on
// purpose. One fake answers for every interface but the file access and the text
// encoding; Interfaces() is the platform to hand the code under test, and
// support/test_platform.h replaces single interfaces of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console_events.h"
#include "platform/error_texts.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/process_identity.h"
#include "platform/process_starter.h"
#include "platform/service_host.h"
#include "platform/service_registry.h"
#include "platform/platform.h"
#include "platform/wait.h"
#include "scheduler/schedule_clock.h"

enum class FakeCall {
    ExecutablePath,
    DirectoryEntryName,
    ComputerName,
    OpenLogFile,
    ReadFileTimes,
    OpenReadFile,
    StartProcess,
    ProbeProgram,
    OpenScratchStream,
    RunService,
    RegisterControlHandler,
    SendServiceStatus,
    WriteErrorEvent,
    WriteEvent,
    InstallConsoleHandler,
    OpenManager,
    CreateManagedService,
    OpenManagedService,
    SendStopControl,
    QueryManagedService,
    DeleteManagedService,
    DescribeManagedService,
    ChangeManagedService,
    SetDelayedAutoStart,
    SetRestartAfterFault,
    AddEventSource,
    DeleteEventSource,
    ReplaceFile,
    QueryServiceState,
    TakeLock,  // a failure is kFailed; a path in lockHeld is kHeld whatever the failures
    ReadPathTimes,
};

// The fake numbers errors as Windows does. Another process holds the file open
// without sharing it: these two, and no other, say so.
constexpr uint32_t kFakeSharingViolation = 32;
constexpr uint32_t kFakeLockViolation = 33;

// The machinery's error event has two strings, first and second, and the code it is
// about; every other event one, its text (also in first, second empty).
struct FakeEvent {
    std::string source;
    std::string first;
    std::string second;
    uint32_t id = 0;
    EventLevel level = EventLevel::kError;
    std::string text;
    uint32_t code = 0;
};

// A child the fake started followed (or follows again from an earlier run): it ends
// when a test says so, at a time of the clock in use (SteadyMilliseconds).
struct FakeChild {
    StartedProcess process;
    std::string command;
    int64_t startedAtMs = 0;
    int64_t endsAtMs = -1;  // negative: it runs until a test ends it
    bool statusKnown = true;
    bool bySignal = false;
    int32_t code = 0;
    bool taken = false;  // its end was taken: its handle is closed
    // Followed again from an earlier run: no wait tells its end, as none of the system's does.
    bool ofEarlierRun = false;
};

// How the children of a command end on their own: after runsForMs, with code (or the signal).
struct FakeChildPlan {
    int64_t runsForMs = -1;  // negative: until a test ends them
    int32_t code = 0;
    bool bySignal = false;
};

class FakePlatform : public FileSystem,
                     public ProcessStarter,
                     public Clock,
                     public Waiter,
                     public ErrorTexts,
                     public ServiceHost,
                     public ServiceStatusReporter,
                     public ServiceRegistry,
                     public EventLog,
                     public ConsoleEvents,
                     public ProcessIdentity {
public:
    // The fake as the platform of the code under test, with the system's file access
    // and text encoding.
    Platform Interfaces();

    // The next `times` calls of `call` fail with `code` (times < 0: every call).
    void Fail(FakeCall call, uint32_t code, int times = -1);
    void Heal(FakeCall call);
    int Calls(FakeCall call) const;

    // Settings the fake answers with.
    // The clock its waits sleep on and its children's ends are timed by: its own
    // unless set (a test whose platform pairs the fake with a clock of its own).
    Clock* waitClock = nullptr;
    std::string executablePath = "C:\\Tools\\morvane.exe";
    std::map<std::string, std::string> entryNames;  // path -> stored name; default: the path's own
    std::string computerName = "TESTBOX";
    std::map<std::string, FileTimes> fileTimes;  // path -> stamps; a missing path fails with 2
    std::map<uint32_t, std::string> errorTexts = {
        {2, "The system cannot find the file specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {6, "The handle is invalid.\r\n"},
        {32, "The process cannot access the file because it is being used by another process.\r\n"},
        {1063, "The service process could not connect to the service controller.\r\n"},
    };
    int64_t now = 1000000;
    // What tells whether a file settled: every file last changed this long ago, and
    // the writer that holds each one open.
    int64_t fileAgeMilliseconds = 3600 * 1000;
    WriterState writer = WriterState::kNone;
    // Programs that exist: path -> what they are; any other path does not exist.
    struct Program {
        bool regularFile = true;
        bool executable = true;
    };
    std::map<std::string, Program> programs;
    // Called after every simulated sleep (the clock has moved already).
    std::function<void(uint32_t seconds)> onSleep;
    // Called at every ReadFileTimes, before it answers.
    std::function<void(const char* path)> onReadFileTimes;
    // Called at every ReadPathTimes, before it answers (from fileTimes, as ReadFileTimes does).
    std::function<void(const char* path)> onReadPathTimes;

    // The followed children, in the order they started; the plans of their commands.
    std::vector<FakeChild> children;
    std::map<std::string, FakeChildPlan> childPlans;
    uint32_t nextProcessId = 7001;
    // Processes of an earlier run that still run (Follow finds them).
    std::vector<StartedProcess> runningElsewhere;
    // Ends the child of that id now (of the clock in use), with code or by signal;
    // statusKnown false: as a process of an earlier run ends.
    void EndChild(uint32_t id, int32_t code, bool bySignal = false);
    // The first child of command not taken as ended; null when none.
    FakeChild* RunningChild(const std::string& command);
    // Children whose end was taken (their handle closed), and those not.
    int ClosedHandles() const;

    // What was done.
    std::vector<std::string> started;
    std::vector<uint32_t> sleeps;
    // Every wait asked for, in milliseconds (each sleeps whole seconds, rounded up).
    std::vector<int64_t> waits;
    int writerQueries = 0;
    int sleepInterrupts = 0;
    int sleepResumes = 0;
    std::vector<ServiceStatus> statusReports;
    std::vector<FakeEvent> events;
    // What RunService was handed; null until then.
    ServiceCallbacks* serviceCallbacks = nullptr;
    ConsoleStopRoutine consoleHandler = nullptr;
    void (*consoleStopOnly)() = nullptr;
    // What StartedByServiceManager answers.
    bool startedByServiceManager = false;
    // Whether RunService starts the service (with the fake as its reporter), as the
    // service manager would once its control handler is registered.
    bool startsService = false;

    bool ErrorText(uint32_t code, char* buffer, int size) override;
    bool ExecutablePath(char* buffer, int size, uint32_t* error) override;
    bool DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) override;
    bool ComputerName(char* buffer, int size, uint32_t* error) override;
    FILE* OpenLogFile(const char* path, uint32_t* error) override;
    bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) override;
    bool ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) override;
    // The file itself, opened with fopen in binary mode.
    FILE* OpenReadFile(const char* path, uint32_t* error) override;
    // A real scratch file of the system's.
    FILE* OpenScratchStream(uint32_t* error) override;
    // Keeps the file in replacedFiles; with replaceOnDisk, also replaces it through the system's own.
    // The metrics file (".prom") goes to replacedMetrics instead, never refused or counted,
    // so that the calls, refusals and files of the state file stay as they were.
    bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) override;
    bool MillisecondsSinceChange(const char*, int64_t* milliseconds) override {
        *milliseconds = fileAgeMilliseconds;
        return true;
    }
    WriterState WriterOf(const char*) override {
        ++writerQueries;
        return writer;
    }
    bool HeldByAnotherProcess(uint32_t error) override {
        return error == kFakeSharingViolation || error == kFakeLockViolation;
    }
    // Taken unless another process holds it (lockHeld) or the call fails on purpose.
    LockOutcome TakeLock(const char* path, LockHandle* lock, uint32_t* error) override;
    void ReleaseLock(LockHandle lock) override;
    bool StartProcess(char* commandLine, uint32_t* error) override;
    // Starts through StartProcess, then follows the child: ids from nextProcessId on.
    bool StartFollowed(char* commandLine, StartedProcess* started, uint32_t* error) override;
    // Follows a process of runningElsewhere (same id and start time), whose status is not known.
    bool Follow(const StartedProcess& process) override;
    int TakeEnded(ProcessEnd* ends, int capacity) override;
    int FollowedCount() override;
    // Noted in waits. A caller that asks for no wait again and again would spin: after
    // a thousand such waits in a row it and every later wait end as stopped, so that the
    // run ends and what it did shows the fault. A wait ends with kProcessEnded while an
    // end waits, and at the next end of a child within it (the clock moved to it), or
    // one a test made during it (onSleep); else it sleeps whole seconds, rounded up, on
    // waitClock.
    WakeReason Wait(int64_t milliseconds) override;
    bool ProbeProgram(const char* path, ProgramProbe* probe) override;
    int64_t Now() override { return now; }
    void SleepSeconds(uint32_t seconds) override;
    // Recorded only: the simulated clock is unchanged by them.
    void InterruptSleeps() override { ++sleepInterrupts; }
    void ResumeSleeps() override { ++sleepResumes; }
    // Keeps callbacks and, with startsService, runs their start unless RegisterControlHandler fails.
    bool RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) override;
    bool StartedByServiceManager() override { return startedByServiceManager; }
    // Each record, unless SendServiceStatus fails.
    bool SendStatus(const ServiceStatus& status, uint32_t* error) override;
    bool WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                         uint32_t* error) override;
    bool WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text, uint32_t* error) override;
    bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)(), uint32_t* error) override;
    // Each step of the tasks is one FakeCall (OpenManager, CreateManagedService, ...), made to fail as any other.
    void InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) override;
    void RemoveService(const char* name, const char* eventSource, StopWatcher& watcher,
                       ServiceTaskOutcome* outcome) override;
    // The state of services[name], or kServiceNotInstalled when it has no entry.
    bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) override;
    uint32_t ProcessId() override { return processId; }

    // The installer's view of the service manager.
    struct Service {
        std::string displayName;
        std::string commandLine;
        uint32_t state = kServiceStopped;
        // States that queries report one after another once a stop was accepted.
        std::vector<uint32_t> stopSequence;
        // Automatic and delayed starts are automatic ones here; the delay is the flag, as on Windows.
        StartType start = StartType::kDemand;
        bool delayedFlag = false;
        bool restartsAfterFault = false;
    };
    std::map<std::string, Service> services;
    // service name -> description; event source -> message file.
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::string> eventSources;

    // The locks: whether another process holds each path's; the paths this process holds.
    std::map<std::string, bool> lockHeld;
    std::vector<std::string> locksHeld;

    // Files replaced whole (the state file): path -> the contents last written.
    std::map<std::string, std::string> replacedFiles;
    std::map<std::string, std::string> replacedMetrics;
    int metricsWrites = 0;
    bool replaceOnDisk = false;
    // Names asked by QueryServiceState, in order.
    std::vector<std::string> stateQueries;
    uint32_t processId = 4242;

private:
    struct Failure {
        uint32_t code;
        int times;
    };
    // true (with the code given in *error) when this call is to fail.
    bool Refuse(FakeCall call, uint32_t* error);
    // The steps of the tasks: false, with the step and its code added to the outcome, when one fails.
    bool ConfigureStart(Service& service, const ServiceInstallation& installation, bool existed,
                        ServiceTaskOutcome* outcome);
    bool StopRunningService(Service& service, StopWatcher& watcher);
    bool Step(FakeCall call, ServiceStep step, ServiceTaskOutcome* outcome);

    std::map<FakeCall, Failure> failures_;
    int64_t ChildClockMs();

    int zeroWaitsInARow_ = 0;
    std::map<FakeCall, int> calls_;
    bool spinStopped_ = false;
};

// A schedule clock on the fake whose origin is the fake's time 0: the times of the
// table that reads it are then the fake's calendar seconds, as a test writes them.
ScheduleClock ClockFromTimeZero(FakePlatform& fake);

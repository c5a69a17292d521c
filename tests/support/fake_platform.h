// A platform for tests: simulated time, recorded calls, and any call made to fail on purpose.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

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
    StartDispatcher,
    RegisterControlHandler,
    SendServiceStatus,
    WriteErrorEvent,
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
    AddEventSource,
    DeleteEventSource,
};

struct FakeEvent {
    std::string source;
    std::string first;
    std::string second;
};

class FakePlatform : public Platform {
public:
    // The next `times` calls of `call` fail with `code` (times < 0: every call).
    void Fail(FakeCall call, uint32_t code, int times = -1);
    void Heal(FakeCall call);
    int Calls(FakeCall call) const;

    // Settings the fake answers with.
    std::string executablePath = "C:\\Tools\\morvane.exe";
    std::map<std::string, std::string> entryNames;  // path -> stored name; default: the path's own
    std::string computerName = "TESTBOX";
    std::map<std::string, FileTimes> fileTimes;  // path -> stamps; a missing path fails with 2
    std::map<uint32_t, std::string> errorTexts = {
        {2, "The system cannot find the file specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {6, "The handle is invalid.\r\n"},
        {1063, "The service process could not connect to the service controller.\r\n"},
    };
    int64_t now = 1000000;
    // Programs that exist: path -> what they are; any other path does not exist.
    struct Program {
        bool regularFile = true;
        bool executable = true;
    };
    std::map<std::string, Program> programs;
    // Called after every simulated sleep (the clock has moved already).
    std::function<void(uint32_t seconds)> onSleep;
    std::function<void(uint32_t control)> controlRoutineSink;
    // What StartedByServiceManager answers.
    bool startedByServiceManager = false;
    // Called at every ReadFileTimes, before it answers.
    std::function<void(const char* path)> onReadFileTimes;

    // What was done.
    std::vector<std::string> started;
    std::vector<uint32_t> sleeps;
    int sleepInterrupts = 0;
    int sleepResumes = 0;
    std::vector<ServiceStatus> statusReports;
    std::vector<FakeEvent> events;
    ServiceMainRoutine serviceMain = nullptr;
    ServiceControlRoutine controlHandler = nullptr;
    ConsoleStopRoutine consoleHandler = nullptr;
    void (*consoleStopOnly)() = nullptr;

    uint32_t LastError() override { return lastError_; }
    void SetLastErrorCode(uint32_t code) override { lastError_ = code; }
    bool ErrorText(uint32_t code, char* buffer, int size) override;
    bool ExecutablePath(char* buffer, int size) override;
    bool DirectoryEntryName(const char* path, char* name, int size) override;
    bool ComputerName(char* buffer, int size) override;
    FILE* OpenLogFile(const char* path) override;
    bool ReadFileTimes(const char* path, FileTimes* times) override;
    // The file itself, opened with fopen in binary mode.
    FILE* OpenReadFile(const char* path) override;
    bool StartProcess(char* commandLine) override;
    bool ProbeProgram(const char* path, ProgramProbe* probe) override;
    // A real scratch file of the system's.
    FILE* OpenScratchStream() override;
    int64_t Now() override { return now; }
    void SleepSeconds(uint32_t seconds) override;
    // Recorded only: the simulated clock is unchanged by them.
    void InterruptSleeps() override { ++sleepInterrupts; }
    void ResumeSleeps() override { ++sleepResumes; }
    bool StartDispatcher(const char* serviceName, ServiceMainRoutine routine) override;
    bool StartedByServiceManager() override { return startedByServiceManager; }
    StatusHandle RegisterControlHandler(const char* serviceName, ServiceControlRoutine routine) override;
    bool SendServiceStatus(StatusHandle handle, const ServiceStatus& status) override;
    bool WriteErrorEvent(const char* source, const char* first, const char* second) override;
    bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)()) override;
    ManagerHandle OpenManager() override;
    ManagerHandle CreateManagedService(ManagerHandle manager, const char* name, const char* displayName,
                                       const char* commandLine) override;
    ManagerHandle OpenManagedService(ManagerHandle manager, const char* name) override;
    bool SendStopControl(ManagerHandle service, ServiceStatus* status) override;
    bool QueryManagedService(ManagerHandle service, ServiceStatus* status) override;
    bool DeleteManagedService(ManagerHandle service) override;
    void CloseManagerHandle(ManagerHandle handle) override;
    bool DescribeManagedService(ManagerHandle service, const char* description) override;
    bool ChangeManagedService(ManagerHandle service, const char* displayName, const char* commandLine,
                              StartType start) override;
    bool SetDelayedAutoStart(ManagerHandle service, bool delayed) override;
    bool AddEventSource(const char* source, const char* messageFile) override;
    bool DeleteEventSource(const char* source) override;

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
    };
    std::map<std::string, Service> services;
    std::vector<ManagerHandle> openHandles;
    // service name -> description; event source -> message file.
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::string> eventSources;

private:
    struct Failure {
        uint32_t code;
        int times;
    };
    // true (with the last error set) when this call is to fail.
    bool Refuse(FakeCall call);
    Service* ServiceOf(ManagerHandle handle);

    std::map<FakeCall, Failure> failures_;
    std::map<FakeCall, int> calls_;
    std::map<ManagerHandle, std::string> handleNames_;
    ManagerHandle nextHandle_ = 100;
    uint32_t lastError_ = 0;
};

// Puts a platform in place for one scope.
class ScopedPlatform {
public:
    explicit ScopedPlatform(Platform& platform);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    Platform* previous_;
};

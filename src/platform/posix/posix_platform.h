// The Linux build's platform: POSIX calls standing in for the Windows routines.
#pragma once

#include "platform/platform.h"

class PosixPlatform : public Platform {
public:
    uint32_t LastError() override;
    void SetLastErrorCode(uint32_t code) override;
    bool ErrorText(uint32_t code, char* buffer, int size) override;
    bool ExecutablePath(char* buffer, int size) override;
    bool DirectoryEntryName(const char* path, char* name, int size) override;
    bool ComputerName(char* buffer, int size) override;
    FILE* OpenLogFile(const char* path) override;
    bool ReadFileTimes(const char* path, FileTimes* times) override;
    FILE* OpenReadFile(const char* path) override;
    bool StartProcess(char* commandLine) override;
    bool ProbeProgram(const char* path, ProgramProbe* probe) override;
    FILE* OpenScratchStream() override;
    int64_t Now() override;
    void SleepSeconds(uint32_t seconds) override;
    void InterruptSleeps() override;
    void ResumeSleeps() override;
    bool StartDispatcher(const char* serviceName, ServiceMainRoutine routine) override;
    bool StartedByServiceManager() override;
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
    bool ChangeManagedService(ManagerHandle service, const char* displayName, const char* commandLine,
                              StartType start) override;
    bool SetDelayedAutoStart(ManagerHandle service, bool delayed) override;
    bool DescribeManagedService(ManagerHandle service, const char* description) override;
    bool AddEventSource(const char* source, const char* messageFile) override;
    bool DeleteEventSource(const char* source) override;
};

// The calling thread's last error, kept like Windows keeps it: set by every failing call.
void SetPosixLastError(int code);

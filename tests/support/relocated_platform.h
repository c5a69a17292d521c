// The system's own platform with the executable moved to a path of the test's, so
// that a real run finds its configuration and log files in a test directory.
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"

// Overrides ExecutablePath alone with an answer of its own; the other overrides pass arguments and
// results through real_ unchanged. A run on this object therefore has real effects: processes
// start, sleeps take their time and service registrations change. A virtual added to Platform
// needs its forwarding line here as well, or calls to it will not reach real_.
class RelocatedPlatform : public Platform {
public:
    // The path is stored as given; nothing here checks that a file exists there.
    explicit RelocatedPlatform(std::string executable) : executable_(std::move(executable)) {}

    // size counts the terminator: a path of 20 characters needs a buffer of 21. With less room the
    // call returns false and leaves the buffer untouched.
    bool ExecutablePath(char* buffer, int size) override;
    // No error state is kept here: codes are set and read in real_, the object that the forwarded
    // calls run on.
    uint32_t LastError() override { return real_.LastError(); }
    void SetLastErrorCode(uint32_t code) override { real_.SetLastErrorCode(code); }
    bool ErrorText(uint32_t code, char* buffer, int size) override { return real_.ErrorText(code, buffer, size); }
    bool DirectoryEntryName(const char* path, char* name, int size) override {
        return real_.DirectoryEntryName(path, name, size);
    }
    bool ComputerName(char* buffer, int size) override { return real_.ComputerName(buffer, size); }
    FILE* OpenLogFile(const char* path) override { return real_.OpenLogFile(path); }
    bool ReadFileTimes(const char* path, FileTimes* times) override { return real_.ReadFileTimes(path, times); }
    FILE* OpenReadFile(const char* path) override { return real_.OpenReadFile(path); }
    // The command line goes on as it is, so the relocated path appears in it only if the caller
    // put it there.
    bool StartProcess(char* commandLine) override { return real_.StartProcess(commandLine); }
    bool ProbeProgram(const char* path, ProgramProbe* probe) override { return real_.ProbeProgram(path, probe); }
    FILE* OpenScratchStream() override { return real_.OpenScratchStream(); }
    int64_t Now() override { return real_.Now(); }
    void SleepSeconds(uint32_t seconds) override { real_.SleepSeconds(seconds); }
    // Goes to the same object as SleepSeconds, since an interrupt kept here could not reach a
    // sleep that runs there.
    void InterruptSleeps() override { real_.InterruptSleeps(); }
    void ResumeSleeps() override { real_.ResumeSleeps(); }
    bool StartDispatcher(const char* name, ServiceMainRoutine routine) override {
        return real_.StartDispatcher(name, routine);
    }
    bool StartedByServiceManager() override { return real_.StartedByServiceManager(); }
    // The handle comes from real_ and goes back to it in SendServiceStatus without being looked at
    // or stored.
    StatusHandle RegisterControlHandler(const char* name, ServiceControlRoutine routine) override {
        return real_.RegisterControlHandler(name, routine);
    }
    bool SendServiceStatus(StatusHandle handle, const ServiceStatus& status) override {
        return real_.SendServiceStatus(handle, status);
    }
    bool WriteErrorEvent(const char* source, const char* first, const char* second) override {
        return real_.WriteErrorEvent(source, first, second);
    }
    bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)()) override {
        return real_.InstallConsoleHandler(routine, stopOnly);
    }
    // Handles given out by this call, CreateManagedService and OpenManagedService are not
    // recorded, so closing them through CloseManagerHandle stays with the caller.
    ManagerHandle OpenManager() override { return real_.OpenManager(); }
    ManagerHandle CreateManagedService(ManagerHandle manager, const char* name, const char* displayName,
                                       const char* commandLine) override {
        return real_.CreateManagedService(manager, name, displayName, commandLine);
    }
    ManagerHandle OpenManagedService(ManagerHandle manager, const char* name) override {
        return real_.OpenManagedService(manager, name);
    }
    bool SendStopControl(ManagerHandle service, ServiceStatus* status) override {
        return real_.SendStopControl(service, status);
    }
    bool QueryManagedService(ManagerHandle service, ServiceStatus* status) override {
        return real_.QueryManagedService(service, status);
    }
    bool DeleteManagedService(ManagerHandle service) override { return real_.DeleteManagedService(service); }
    void CloseManagerHandle(ManagerHandle handle) override { real_.CloseManagerHandle(handle); }
    bool DescribeManagedService(ManagerHandle service, const char* description) override {
        return real_.DescribeManagedService(service, description);
    }
    bool ChangeManagedService(ManagerHandle service, const char* displayName, const char* commandLine,
                              StartType start) override {
        return real_.ChangeManagedService(service, displayName, commandLine, start);
    }
    bool SetDelayedAutoStart(ManagerHandle service, bool delayed) override {
        return real_.SetDelayedAutoStart(service, delayed);
    }
    // Nothing here undoes this at the end of a test; the caller pairs it with DeleteEventSource.
    bool AddEventSource(const char* source, const char* messageFile) override {
        return real_.AddEventSource(source, messageFile);
    }
    bool DeleteEventSource(const char* source) override { return real_.DeleteEventSource(source); }

protected:
    // Bound once at construction and not owned. Being protected, it lets a derived test platform
    // override one call and still forward to the same object.
    Platform& real_ = SystemPlatform();

private:
    std::string executable_;
};

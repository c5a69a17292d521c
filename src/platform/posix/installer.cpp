// May include: <fcntl.h>, <sys/stat.h>, <unistd.h>. The installer side of the
// service manager, with systemd as the manager: a registration is a unit file in
// the unit directory, and systemctl reloads, stops and queries.
//
// systemd is told about unit files only when it runs and the unit directory is
// its own; elsewhere (a directory chosen for a test) no service of ours can run,
// so a stop control is refused and the service counts as stopped.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/systemctl.h"
#include "platform/posix/systemd_unit.h"

namespace {

constexpr mode_t kUnitFileMode = 0644;
constexpr int kUnitNameSize = 256;
constexpr int kActiveStateSize = 64;

// A manager handle leaves both names empty; a service handle names its unit and the unit's file.
struct UnitHandle {
    char unit[kUnitNameSize];
    char path[kUnitPathSize];
};

struct ActiveStateMapping {
    const char* activeState;
    uint32_t serviceState;
};

constexpr ActiveStateMapping kActiveStates[] = {
    {"active", kServiceRunning},          {"reloading", kServiceRunning}, {"activating", kServiceStartPending},
    {"deactivating", kServiceStopPending}, {"inactive", kServiceStopped}, {"failed", kServiceStopped},
};

ManagerHandle Fail(int failure, uint32_t* error) {
    SetError(error, static_cast<uint32_t>(failure));
    return 0;
}

bool Refuse(int failure, uint32_t* error) {
    SetError(error, static_cast<uint32_t>(failure));
    return false;
}

UnitHandle* HandleOf(ManagerHandle handle) {
    return reinterpret_cast<UnitHandle*>(handle);
}

int ReloadSystemd(bool systemdManagesUnits) {
    if (!systemdManagesUnits) return 0;
    const char* const arguments[] = {"daemon-reload", nullptr};
    return RunSystemctl(arguments, nullptr, 0);
}

// 0, with *handle set, or the error that kept it from being made.
int NewServiceHandle(const char* name, ManagerHandle* handle) {
    UnitHandle* unit = new (std::nothrow) UnitHandle{};
    if (!unit) return ENOMEM;
    int error = UnitName(name, unit->unit, sizeof unit->unit);
    if (error == 0) error = UnitFilePath(name, unit->path, sizeof unit->path);
    if (error != 0) {
        delete unit;
        return error;
    }
    *handle = reinterpret_cast<ManagerHandle>(unit);
    return 0;
}

int WriteAll(int descriptor, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t written = write(descriptor, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        text += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// An existing file is never replaced: O_EXCL fails with EEXIST (also for a symbolic link).
int WriteNewFile(const char* path, const char* text) {
    int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kUnitFileMode);
    if (descriptor < 0) return errno;
    int error = WriteAll(descriptor, text);
    if (close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) unlink(path);
    return error;
}

int UnitText(const char* displayName, const char* commandLine, char* text) {
    CommandWords command;
    int error = command.Read(commandLine);
    if (error == 0) error = FormatUnitText(displayName, command, text, kUnitTextSize);
    // A unit naming a program that is not there would fail only at the first start.
    if (error == 0 && access(command.Word(0), X_OK) != 0) error = errno;
    return error;
}

int QueryActiveState(const UnitHandle& service, uint32_t* state) {
    const char* const arguments[] = {"show", "-p", "ActiveState", "--value", service.unit, nullptr};
    char output[kActiveStateSize];
    int error = RunSystemctl(arguments, output, sizeof output);
    if (error != 0) return error;
    output[std::strcspn(output, "\n")] = '\0';
    for (const ActiveStateMapping& mapping : kActiveStates) {
        if (std::strcmp(output, mapping.activeState) == 0) {
            *state = mapping.serviceState;
            return 0;
        }
    }
    return EPROTO;
}

// systemd keeps no registration marked for deletion as Windows' manager does: the
// unit of a service that has not stopped stays, and its deletion is refused.
int CheckStopped(const UnitHandle& service, bool systemdManagesUnits) {
    if (!systemdManagesUnits) return 0;
    uint32_t state = kServiceStopped;
    int error = QueryActiveState(service, &state);
    if (error == 0 && state != kServiceStopped) error = EBUSY;
    return error;
}

void FillStatus(uint32_t state, ServiceStatus* status) {
    *status = ServiceStatus{};
    status->serviceType = kServiceOwnProcess;
    status->currentState = state;
}

}  // namespace

ManagerHandle PosixServiceRegistry::OpenManager(uint32_t* error) {
    // Registering a service takes the right to write the unit directory, as it takes an administrator on Windows.
    if (faccessat(AT_FDCWD, ServiceUnitDirectory(), W_OK | X_OK, AT_EACCESS) != 0) return Fail(errno, error);
    UnitHandle* handle = new (std::nothrow) UnitHandle{};
    if (!handle) return Fail(ENOMEM, error);
    return reinterpret_cast<ManagerHandle>(handle);
}

ManagerHandle PosixServiceRegistry::CreateManagedService(ManagerHandle, const char* name, const char* displayName,
                                                         const char* commandLine, uint32_t* error) {
    ManagerHandle service = 0;
    int failure = NewServiceHandle(name, &service);
    if (failure != 0) return Fail(failure, error);
    char* text = new (std::nothrow) char[kUnitTextSize];
    failure = text ? UnitText(displayName, commandLine, text) : ENOMEM;
    if (failure == 0) failure = WriteNewFile(HandleOf(service)->path, text);
    delete[] text;
    if (failure == 0) {
        failure = ReloadSystemd(SystemdManagesUnits());
        // A unit that systemd could not be told about is taken back: the registration failed as a whole.
        if (failure != 0) unlink(HandleOf(service)->path);
    }
    if (failure == 0) return service;
    delete HandleOf(service);
    return Fail(failure, error);
}

ManagerHandle PosixServiceRegistry::OpenManagedService(ManagerHandle, const char* name, uint32_t* error) {
    ManagerHandle service = 0;
    int failure = NewServiceHandle(name, &service);
    if (failure != 0) return Fail(failure, error);
    struct stat status;
    if (lstat(HandleOf(service)->path, &status) == 0) return service;
    failure = errno;
    delete HandleOf(service);
    return Fail(failure, error);
}

bool PosixServiceRegistry::SendStopControl(ManagerHandle service, ServiceStatus* status, uint32_t* error) {
    if (!SystemdManagesUnits()) return Refuse(static_cast<int>(kServiceNotActiveError), error);
    const UnitHandle& unit = *HandleOf(service);
    uint32_t state = kServiceStopped;
    int failure = QueryActiveState(unit, &state);
    if (failure == 0 && state == kServiceStopped) failure = static_cast<int>(kServiceNotActiveError);
    if (failure == 0) {
        const char* const arguments[] = {"stop", "--no-block", unit.unit, nullptr};
        failure = RunSystemctl(arguments, nullptr, 0);
    }
    if (failure != 0) return Refuse(failure, error);
    // The state right after the request; systemd may not have begun the stop yet.
    QueryActiveState(unit, &state);
    FillStatus(state, status);
    return true;
}

bool PosixServiceRegistry::QueryManagedService(ManagerHandle service, ServiceStatus* status, uint32_t* error) {
    uint32_t state = kServiceStopped;
    if (SystemdManagesUnits()) {
        int failure = QueryActiveState(*HandleOf(service), &state);
        if (failure != 0) return Refuse(failure, error);
    }
    FillStatus(state, status);
    return true;
}

bool PosixServiceRegistry::DeleteManagedService(ManagerHandle service, uint32_t* error) {
    const bool systemdManagesUnits = SystemdManagesUnits();
    int failure = CheckStopped(*HandleOf(service), systemdManagesUnits);
    if (failure != 0) return Refuse(failure, error);
    if (unlink(HandleOf(service)->path) != 0) return Refuse(errno, error);
    failure = ReloadSystemd(systemdManagesUnits);
    if (failure != 0) return Refuse(failure, error);
    return true;
}

void PosixServiceRegistry::CloseManagerHandle(ManagerHandle handle) {
    delete HandleOf(handle);
}

// The unit's Description= already names the service, and systemd shows no second line.
bool PosixServiceRegistry::DescribeManagedService(ManagerHandle, const char*, uint32_t*) {
    return true;
}

// syslog needs no registration of a source: the tag of each entry is its source.
bool PosixServiceRegistry::AddEventSource(const char*, const char*, uint32_t*) {
    return true;
}

bool PosixServiceRegistry::DeleteEventSource(const char*, uint32_t*) {
    return true;
}

// Elsewhere (a unit directory chosen for a test) no service of ours can run.
bool PosixServiceRegistry::SystemdManagesUnits() const {
    if (systemd_ == Systemd::kPlayedByTest) return true;
    return IsDefaultUnitDirectory() && SystemdRunning();
}

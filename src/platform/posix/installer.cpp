// May include: <fcntl.h>, <sys/stat.h>, <unistd.h>. The installer side of the
// service manager, with systemd as the manager: a registration is a unit file in
// the unit directory, and systemctl reloads, stops and queries.
//
// systemd is told about unit files only when it runs and the unit directory is
// its own; elsewhere (a directory chosen for a test) no service of ours can run,
// so a stop control is refused and the service counts as stopped.
#include <cerrno>
#include <cstdio>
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
#include "platform/posix/whole_file.h"

namespace {

constexpr mode_t kUnitFileMode = 0644;
constexpr mode_t kWantsDirectoryMode = 0755;
constexpr char kReplacementSuffix[] = ".new";
constexpr int kUnitNameSize = 256;
constexpr int kActiveStateSize = 64;

// A manager handle leaves the names empty; a service handle names the service, its unit and the unit's file.
struct UnitHandle {
    char name[kUnitNameSize];
    char unit[kUnitNameSize];
    char path[kUnitPathSize];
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
    if (error == 0) std::snprintf(unit->name, sizeof unit->name, "%s", name);
    if (error == 0) error = UnitFilePath(name, unit->path, sizeof unit->path);
    if (error != 0) {
        delete unit;
        return error;
    }
    *handle = reinterpret_cast<ManagerHandle>(unit);
    return 0;
}

// An existing file is never replaced: O_EXCL fails with EEXIST (also for a symbolic link).
int WriteNewFile(const char* path, const char* text) {
    int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kUnitFileMode);
    if (descriptor < 0) return errno;
    int error = WriteAll(descriptor, text, std::strlen(text));
    if (close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) unlink(path);
    return error;
}

bool Exists(const char* path) {
    struct stat status;
    return lstat(path, &status) == 0;
}

// A package's unit of the service, when there is one to respect.
bool PackageUnitExists(const char* name) {
    char path[kUnitPathSize];
    return PackageUnitFilePath(name, path, sizeof path) == 0 && path[0] && Exists(path);
}

// Enabled as systemctl enable does it: a link in the target's .wants directory.
int Enable(const char* name, const char* unitPath) {
    char directory[kUnitPathSize];
    char link[kUnitPathSize];
    int error = WantsDirectoryPath(directory, sizeof directory);
    if (error == 0) error = WantsLinkPath(name, link, sizeof link);
    if (error != 0) return error;
    if (mkdir(directory, kWantsDirectoryMode) != 0 && errno != EEXIST) return errno;
    if (unlink(link) != 0 && errno != ENOENT) return errno;
    return symlink(unitPath, link) == 0 ? 0 : errno;
}

int Disable(const char* name) {
    char link[kUnitPathSize];
    int error = WantsLinkPath(name, link, sizeof link);
    if (error != 0) return error;
    return unlink(link) == 0 || errno == ENOENT ? 0 : errno;
}

int UnitText(const char* displayName, const char* commandLine, StartType start, char* text) {
    CommandWords command;
    int error = command.Read(commandLine);
    if (error == 0) error = FormatUnitText(displayName, command, start, text, kUnitTextSize);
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
    return ServiceStateOfActiveState(output, state);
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
    if (PackageUnitExists(name)) return Fail(static_cast<int>(kPackageUnitHiddenError), error);
    ManagerHandle service = 0;
    int failure = NewServiceHandle(name, &service);
    if (failure != 0) return Fail(failure, error);
    char* text = new (std::nothrow) char[kUnitTextSize];
    failure = text ? UnitText(displayName, commandLine, StartType::kDemand, text) : ENOMEM;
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
    if (failure == ENOENT && PackageUnitExists(name)) failure = static_cast<int>(kPackageUnitOwnedError);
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
    failure = Disable(HandleOf(service)->name);
    if (failure == 0) failure = ReloadSystemd(systemdManagesUnits);
    if (failure != 0) return Refuse(failure, error);
    return true;
}

void PosixServiceRegistry::CloseManagerHandle(ManagerHandle handle) {
    delete HandleOf(handle);
}

bool PosixServiceRegistry::ChangeManagedService(ManagerHandle service, const char* displayName,
                                                const char* commandLine, StartType start, uint32_t* error) {
    const UnitHandle& unit = *HandleOf(service);
    char* text = new (std::nothrow) char[kUnitTextSize];
    int failure = text ? UnitText(displayName, commandLine, start, text) : ENOMEM;
    // The unit is written beside its place and renamed into it, so that no reader sees half of it.
    if (failure == 0) failure = ReplaceWholeFile(unit.path, kReplacementSuffix, text, std::strlen(text));
    delete[] text;
    if (failure == 0) failure = start == StartType::kDemand ? Disable(unit.name) : Enable(unit.name, unit.path);
    if (failure == 0) failure = ReloadSystemd(SystemdManagesUnits());
    return failure == 0 || Refuse(failure, error);
}

// The unit's ordering carries the delay (see ChangeManagedService).
bool PosixServiceRegistry::SetDelayedAutoStart(ManagerHandle, bool, uint32_t*) {
    return true;
}

// The unit's Restart= and RestartSec= say it.
bool PosixServiceRegistry::SetRestartAfterFault(ManagerHandle, uint32_t*) {
    return true;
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

// May include: <fcntl.h>, <sys/stat.h>, <unistd.h>. The installer side of the
// service manager, with systemd as the manager: a registration is a unit file in
// the unit directory, and systemctl reloads, stops and queries.
//
// systemd is told about unit files only when it runs and the unit directory is
// its own (or a test's stand-in systemctl plays systemd); elsewhere (a directory
// chosen for a test) no service of ours can run, so a stop control is refused and
// the service counts as stopped.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/systemctl.h"
#include "platform/posix/systemd_unit.h"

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

struct ActiveStateMapping {
    const char* activeState;
    uint32_t serviceState;
};

constexpr ActiveStateMapping kActiveStates[] = {
    {"active", kServiceRunning},          {"reloading", kServiceRunning}, {"activating", kServiceStartPending},
    {"deactivating", kServiceStopPending}, {"inactive", kServiceStopped}, {"failed", kServiceStopped},
};

ManagerHandle Fail(int error) {
    SetPosixLastError(error);
    return 0;
}

bool Refuse(int error) {
    SetPosixLastError(error);
    return false;
}

UnitHandle* HandleOf(ManagerHandle handle) {
    return reinterpret_cast<UnitHandle*>(handle);
}

bool SystemdManagesUnits() {
    return (IsDefaultUnitDirectory() || SystemctlStandsIn()) && SystemdRunning();
}

int ReloadSystemd() {
    if (!SystemdManagesUnits()) return 0;
    const char* const arguments[] = {"daemon-reload", nullptr};
    return RunSystemctl(arguments, nullptr, 0);
}

ManagerHandle NewServiceHandle(const char* name) {
    UnitHandle* handle = new (std::nothrow) UnitHandle{};
    if (!handle) return Fail(ENOMEM);
    int error = UnitName(name, handle->unit, sizeof handle->unit);
    if (error == 0) std::snprintf(handle->name, sizeof handle->name, "%s", name);
    if (error == 0) error = UnitFilePath(name, handle->path, sizeof handle->path);
    if (error != 0) {
        delete handle;
        return Fail(error);
    }
    return reinterpret_cast<ManagerHandle>(handle);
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

// The unit is written beside its place and renamed into it, so that no reader sees half of it.
int ReplaceFile(const char* path, const char* text) {
    char temporary[kUnitPathSize];
    if (std::snprintf(temporary, sizeof temporary, "%s%s", path, kReplacementSuffix) >= kUnitPathSize) {
        return ENAMETOOLONG;
    }
    unlink(temporary);
    int error = WriteNewFile(temporary, text);
    if (error == 0 && rename(temporary, path) != 0) {
        error = errno;
        unlink(temporary);
    }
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
int CheckStopped(const UnitHandle& service) {
    if (!SystemdManagesUnits()) return 0;
    uint32_t state = kServiceStopped;
    int error = QueryActiveState(service, &state);
    if (error == 0 && state != kServiceStopped) error = EBUSY;
    return error;
}

void FillStatus(uint32_t state, ServiceStatus* status) {
    *status = ServiceStatus{};
    status->serviceType = kServiceWin32OwnProcess;
    status->currentState = state;
}

}  // namespace

ManagerHandle PosixPlatform::OpenManager() {
    // Registering a service takes the right to write the unit directory, as it takes an administrator on Windows.
    if (faccessat(AT_FDCWD, ServiceUnitDirectory(), W_OK | X_OK, AT_EACCESS) != 0) return Fail(errno);
    UnitHandle* handle = new (std::nothrow) UnitHandle{};
    if (!handle) return Fail(ENOMEM);
    return reinterpret_cast<ManagerHandle>(handle);
}

ManagerHandle PosixPlatform::CreateManagedService(ManagerHandle, const char* name, const char* displayName,
                                                  const char* commandLine) {
    if (PackageUnitExists(name)) return Fail(static_cast<int>(kPackageUnitHiddenError));
    ManagerHandle service = NewServiceHandle(name);
    if (!service) return 0;
    char* text = new (std::nothrow) char[kUnitTextSize];
    int error = text ? UnitText(displayName, commandLine, StartType::kDemand, text) : ENOMEM;
    if (error == 0) error = WriteNewFile(HandleOf(service)->path, text);
    delete[] text;
    if (error == 0) {
        error = ReloadSystemd();
        // A unit that systemd could not be told about is taken back: the registration failed as a whole.
        if (error != 0) unlink(HandleOf(service)->path);
    }
    if (error == 0) return service;
    delete HandleOf(service);
    return Fail(error);
}

ManagerHandle PosixPlatform::OpenManagedService(ManagerHandle, const char* name) {
    ManagerHandle service = NewServiceHandle(name);
    if (!service) return 0;
    struct stat status;
    if (lstat(HandleOf(service)->path, &status) == 0) return service;
    int error = errno;
    delete HandleOf(service);
    if (error == ENOENT && PackageUnitExists(name)) error = static_cast<int>(kPackageUnitOwnedError);
    return Fail(error);
}

bool PosixPlatform::SendStopControl(ManagerHandle service, ServiceStatus* status) {
    if (!SystemdManagesUnits()) return Refuse(static_cast<int>(kServiceNotActiveError));
    const UnitHandle& unit = *HandleOf(service);
    uint32_t state = kServiceStopped;
    int error = QueryActiveState(unit, &state);
    if (error == 0 && state == kServiceStopped) error = static_cast<int>(kServiceNotActiveError);
    if (error == 0) {
        const char* const arguments[] = {"stop", "--no-block", unit.unit, nullptr};
        error = RunSystemctl(arguments, nullptr, 0);
    }
    if (error != 0) return Refuse(error);
    // The state right after the request; systemd may not have begun the stop yet.
    QueryActiveState(unit, &state);
    FillStatus(state, status);
    return true;
}

bool PosixPlatform::QueryManagedService(ManagerHandle service, ServiceStatus* status) {
    uint32_t state = kServiceStopped;
    if (SystemdManagesUnits()) {
        int error = QueryActiveState(*HandleOf(service), &state);
        if (error != 0) return Refuse(error);
    }
    FillStatus(state, status);
    return true;
}

bool PosixPlatform::DeleteManagedService(ManagerHandle service) {
    int error = CheckStopped(*HandleOf(service));
    if (error != 0) return Refuse(error);
    if (unlink(HandleOf(service)->path) != 0) return Refuse(errno);
    error = Disable(HandleOf(service)->name);
    if (error == 0) error = ReloadSystemd();
    if (error != 0) return Refuse(error);
    return true;
}

void PosixPlatform::CloseManagerHandle(ManagerHandle handle) {
    delete HandleOf(handle);
}

bool PosixPlatform::ChangeManagedService(ManagerHandle service, const char* displayName, const char* commandLine,
                                         StartType start) {
    const UnitHandle& unit = *HandleOf(service);
    char* text = new (std::nothrow) char[kUnitTextSize];
    int error = text ? UnitText(displayName, commandLine, start, text) : ENOMEM;
    if (error == 0) error = ReplaceFile(unit.path, text);
    delete[] text;
    if (error == 0) error = start == StartType::kDemand ? Disable(unit.name) : Enable(unit.name, unit.path);
    if (error == 0) error = ReloadSystemd();
    return error == 0 || Refuse(error);
}

// The unit's ordering carries the delay (see ChangeManagedService).
bool PosixPlatform::SetDelayedAutoStart(ManagerHandle, bool) {
    return true;
}

// The unit's Description= already names the service, and systemd shows no second line.
bool PosixPlatform::DescribeManagedService(ManagerHandle, const char*) {
    return true;
}

// syslog needs no registration of a source: the tag of each entry is its source.
bool PosixPlatform::AddEventSource(const char*, const char*) {
    return true;
}

bool PosixPlatform::DeleteEventSource(const char*) {
    return true;
}

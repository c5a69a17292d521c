// May include: <fcntl.h>, <sys/stat.h>, <unistd.h>. The installer side of the
// service manager, with systemd as the manager: a registration is a unit file in
// the unit directory, and systemctl reloads, stops and queries. The unit carries the
// description (Description=), the delay (its ordering) and the recovery (Restart=);
// syslog needs no registration of a source, the tag of each entry is its source.
//
// systemd is told about unit files only when it runs and the unit directory is
// its own; elsewhere (a directory chosen for a test) no service of ours can run,
// so the service counts as stopped.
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

// The service, its unit and the unit's file.
struct Unit {
    const char* name;
    char unit[kUnitNameSize];
    char path[kUnitPathSize];
};

int ReloadSystemd(bool systemdManagesUnits) {
    if (!systemdManagesUnits) return 0;
    const char* const arguments[] = {"daemon-reload", nullptr};
    return RunSystemctl(arguments, nullptr, 0);
}

int NameUnit(const char* name, Unit* unit) {
    unit->name = name;
    int error = UnitName(name, unit->unit, sizeof unit->unit);
    return error != 0 ? error : UnitFilePath(name, unit->path, sizeof unit->path);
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

int QueryActiveState(const Unit& service, uint32_t* state) {
    const char* const arguments[] = {"show", "-p", "ActiveState", "--value", service.unit, nullptr};
    char output[kActiveStateSize];
    int error = RunSystemctl(arguments, output, sizeof output);
    if (error != 0) return error;
    output[std::strcspn(output, "\n")] = '\0';
    return ServiceStateOfActiveState(output, state);
}

// systemd keeps no registration marked for deletion as Windows' manager does: the
// unit of a service that has not stopped stays, and its deletion is refused.
int CheckStopped(const Unit& service, bool systemdManagesUnits) {
    if (!systemdManagesUnits) return 0;
    uint32_t state = kServiceStopped;
    int error = QueryActiveState(service, &state);
    if (error == 0 && state != kServiceStopped) error = EBUSY;
    return error;
}

void Add(ServiceTaskOutcome* outcome, ServiceStep step, int error) {
    outcome->Add(step, static_cast<uint32_t>(error));
}

// Registering a service takes the right to write the unit directory, as it takes an administrator on Windows.
int CheckUnitDirectoryWritable() {
    return faccessat(AT_FDCWD, ServiceUnitDirectory(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A new unit, for a demand start; one that systemd could not be told about is
// taken back, so that the registration fails as a whole.
int CreateUnit(const Unit& unit, const ServiceInstallation& installation, bool systemdManagesUnits) {
    if (PackageUnitExists(unit.name)) return static_cast<int>(kPackageUnitHiddenError);
    char* text = new (std::nothrow) char[kUnitTextSize];
    int error = text ? UnitText(installation.displayName, installation.commandLine, StartType::kDemand, text) : ENOMEM;
    if (error == 0) error = WriteNewFile(unit.path, text);
    delete[] text;
    if (error != 0) return error;
    error = ReloadSystemd(systemdManagesUnits);
    if (error != 0) unlink(unit.path);
    return error;
}

// The unit rewritten for start, and enabled or not as start says.
int ChangeUnit(const Unit& unit, const ServiceInstallation& installation, bool systemdManagesUnits) {
    char* text = new (std::nothrow) char[kUnitTextSize];
    int error = text ? UnitText(installation.displayName, installation.commandLine, installation.start, text) : ENOMEM;
    // The unit is written beside its place and renamed into it, so that no reader sees half of it.
    if (error == 0) error = ReplaceWholeFile(unit.path, kReplacementSuffix, text, std::strlen(text));
    delete[] text;
    const bool demand = installation.start == StartType::kDemand;
    if (error == 0) error = demand ? Disable(unit.name) : Enable(unit.name, unit.path);
    return error != 0 ? error : ReloadSystemd(systemdManagesUnits);
}

// The unit file of the service, or the error that says why there is none.
int FindUnit(const Unit& unit) {
    if (Exists(unit.path)) return 0;
    int error = errno;
    return error == ENOENT && PackageUnitExists(unit.name) ? static_cast<int>(kPackageUnitOwnedError) : error;
}

// Asks systemd to stop a service that runs, and waits while it stops. False when it did not stop.
bool StopUnit(const Unit& unit, StopWatcher& watcher) {
    uint32_t state = kServiceStopped;
    if (QueryActiveState(unit, &state) != 0 || state == kServiceStopped) return true;
    const char* const arguments[] = {"stop", "--no-block", unit.unit, nullptr};
    if (RunSystemctl(arguments, nullptr, 0) != 0) return true;
    // The state right after the request stands when no later query answers; systemd may not have begun the stop yet.
    QueryActiveState(unit, &state);
    watcher.StopRequested();
    while (QueryActiveState(unit, &state) == 0 && state == kServiceStopPending) watcher.StillStopping();
    watcher.StopEnded(state == kServiceStopped);
    return state == kServiceStopped;
}

int DeleteUnit(const Unit& unit, bool systemdManagesUnits) {
    int error = CheckStopped(unit, systemdManagesUnits);
    if (error != 0) return error;
    if (unlink(unit.path) != 0) return errno;
    error = Disable(unit.name);
    return error != 0 ? error : ReloadSystemd(systemdManagesUnits);
}

}  // namespace

void PosixServiceRegistry::InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) {
    int error = CheckUnitDirectoryWritable();
    if (error != 0) return Add(outcome, ServiceStep::kOpenManager, error);
    Unit unit;
    error = NameUnit(installation.name, &unit);
    if (error != 0) return Add(outcome, ServiceStep::kCreate, error);
    const bool systemdManagesUnits = SystemdManagesUnits();
    const bool existed = installation.takeOver && FindUnit(unit) == 0;
    if (!existed) {
        error = CreateUnit(unit, installation, systemdManagesUnits);
        if (error != 0) return Add(outcome, ServiceStep::kCreate, error);
    }
    if (!existed && installation.start == StartType::kDemand) return;
    error = ChangeUnit(unit, installation, systemdManagesUnits);
    if (error != 0) Add(outcome, ServiceStep::kChangeStart, error);
}

void PosixServiceRegistry::RemoveService(const char* name, const char*, StopWatcher& watcher,
                                         ServiceTaskOutcome* outcome) {
    int error = CheckUnitDirectoryWritable();
    if (error != 0) return Add(outcome, ServiceStep::kOpenManager, error);
    Unit unit;
    error = NameUnit(name, &unit);
    if (error == 0) error = FindUnit(unit);
    if (error != 0) return Add(outcome, ServiceStep::kOpen, error);
    const bool systemdManagesUnits = SystemdManagesUnits();
    if (systemdManagesUnits && !StopUnit(unit, watcher)) Add(outcome, ServiceStep::kStop, 0);
    error = DeleteUnit(unit, systemdManagesUnits);
    if (error != 0) Add(outcome, ServiceStep::kDelete, error);
}

// Elsewhere (a unit directory chosen for a test) no service of ours can run.
bool PosixServiceRegistry::SystemdManagesUnits() const {
    if (systemd_ == Systemd::kPlayedByTest) return true;
    return IsDefaultUnitDirectory() && SystemdRunning();
}

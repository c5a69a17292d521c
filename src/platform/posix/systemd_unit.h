// Unit files of systemd: the directory they are kept in, their names, and the
// text that stands for a service registration.
#pragma once

#include "platform/command_line_words.h"
#include "platform/service_registry.h"

constexpr char kDefaultUnitDirectory[] = "/etc/systemd/system";
// Where packages keep their units; a unit of the same name in the unit directory hides one there.
constexpr char kDefaultPackageUnitDirectory[] = "/lib/systemd/system";
// The target whose start at boot pulls in an enabled service, and the link directory that enabling fills.
constexpr char kWantedByTarget[] = "multi-user.target";
constexpr int kUnitPathSize = 4096;
constexpr int kUnitTextSize = 16384;

// Where install writes and remove deletes the service's unit; null restores the
// default. False, with the setting unchanged, when directory is empty or too long.
bool SetServiceUnitDirectory(const char* directory);
const char* ServiceUnitDirectory();
bool IsDefaultUnitDirectory();

// For tests: the package unit directory; null restores the default. Packages' units
// count only beside the default unit directory or once a test has set this.
bool SetPackageUnitDirectory(const char* directory);
// The package's unit of service name, or "" when there is none to consult.
int PackageUnitFilePath(const char* name, char* path, int size);
// The link that enables service name: the target's ".wants" directory and the link in it.
int WantsDirectoryPath(char* path, int size);
int WantsLinkPath(const char* name, char* path, int size);

// The unit of service name, "name.service": 0, or EINVAL for a name that no unit
// may carry, or ENAMETOOLONG.
int UnitName(const char* name, char* unit, int size);
// The unit file of service name in the unit directory: 0 or the error of UnitName.
int UnitFilePath(const char* name, char* path, int size);

// The unit of a service that runs command as root. Its [Install] section names
// multi-user.target, so that enabling it starts it at boot (automatic and delayed
// starts are enabled); a delayed one is ordered after network-online.target, as
// systemd has no delay of its own. A service that a signal ends is started again
// (see ServiceInstallation). Returns 0, or
// kUnitProgramPathError when the program's path is not one systemd accepts,
// EINVAL for a description a unit cannot hold, or ENAMETOOLONG when the text
// does not fit size.
int FormatUnitText(const char* description, const CommandWords& command, StartType start, char* text, int size);

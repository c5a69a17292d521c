// Error codes of the Linux build's own, beside the errno values: they lie above
// every errno value, in the range Windows leaves to applications (bit 29 set).
#pragma once

#include <cstdint>

// The installer asked for the service manager, which this build does not have.
constexpr uint32_t kNoServiceManagerError = 0x20000001;
// The service was to run while NOTIFY_SOCKET is not set: systemd did not start the process.
constexpr uint32_t kNotStartedBySystemdError = 0x20000002;
// A stop control for a service that systemd does not run.
constexpr uint32_t kServiceNotActiveError = 0x20000003;
// systemctl ran and reported a failure (its own message is on standard error).
constexpr uint32_t kSystemctlFailedError = 0x20000004;
// The service's program path holds what systemd refuses in an ExecStart program
// (it must be absolute, without quotes, backslashes or control characters).
constexpr uint32_t kUnitProgramPathError = 0x20000005;
// install: a package's unit of the service is there, which a unit in the unit directory would hide.
constexpr uint32_t kPackageUnitHiddenError = 0x20000006;
// remove: the service's only unit is a package's, which the package manager removes.
constexpr uint32_t kPackageUnitOwnedError = 0x20000007;

// May include: <sys/stat.h>. The service's state as systemd tells it through
// `systemctl show`, which any user may run. Where systemd does not run, no
// service of ours runs either: a unit file then means a stopped service.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/systemctl.h"
#include "platform/posix/systemd_unit.h"

namespace {

// Finds a service's state by one of two routes. When systemd runs, or a test plays it, systemctl's
// output is read into a fixed buffer and its load and active states are matched; otherwise the
// presence of the unit file decides. Both routes return 0 or an error code, which
// QueryServiceState turns into its bool and error.
constexpr int kUnitNameSize = 256;
constexpr int kShowOutputSize = 256;
constexpr char kLoadStateKey[] = "LoadState=";
constexpr char kActiveStateKey[] = "ActiveState=";
constexpr char kNotFound[] = "not-found";

// The value of key in systemctl's "KEY=value" lines, cut at its line end; null when absent.
const char* ValueOf(char* output, const char* key) {
    size_t keyLength = std::strlen(key);
    for (char* line = output; line && *line;) {
        char* end = std::strchr(line, '\n');
        // The cut is made in the caller's text, also on lines that do not match, so a second
        // search of the same buffer would see its first line only.
        if (end) *end = '\0';
        if (std::strncmp(line, key, keyLength) == 0) return line + keyLength;
        line = end ? end + 1 : nullptr;
    }
    return nullptr;
}

int StateOfShowOutput(char* output, uint32_t* state) {
    char copy[kShowOutputSize];
    std::strcpy(copy, output);
    const char* load = ValueOf(copy, kLoadStateKey);
    if (load && std::strcmp(load, kNotFound) == 0) {
        *state = kServiceNotInstalled;
        return 0;
    }
    return ServiceStateOfActiveState(ValueOf(output, kActiveStateKey), state);
}

int QueryWithoutSystemd(const char* name, uint32_t* state) {
    char path[kUnitPathSize];
    int error = UnitFilePath(name, path, sizeof path);
    if (error != 0) return error;
    // lstat does not follow links, so a unit file that is a symlink counts as installed even when
    // its target is gone.
    struct stat status;
    *state = lstat(path, &status) == 0 ? kServiceStopped : kServiceNotInstalled;
    return 0;
}

int QueryThroughSystemctl(const char* name, uint32_t* state) {
    char unit[kUnitNameSize];
    int error = UnitName(name, unit, sizeof unit);
    if (error != 0) return error;
    const char* const arguments[] = {"show", "-p", "LoadState", "-p", "ActiveState", unit, nullptr};
    char output[kShowOutputSize];
    error = RunSystemctl(arguments, output, sizeof output);
    return error != 0 ? error : StateOfShowOutput(output, state);
}

}  // namespace

bool PosixServiceRegistry::QueryServiceState(const char* name, uint32_t* state, uint32_t* error) {
    bool systemd = systemd_ == Systemd::kPlayedByTest || SystemdRunning();
    int code = systemd ? QueryThroughSystemctl(name, state) : QueryWithoutSystemd(name, state);
    if (code == 0) return true;
    SetError(error, static_cast<uint32_t>(code));
    return false;
}

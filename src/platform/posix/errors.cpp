// May include: <cstring>, <cerrno>. Error codes are errno values; texts are strerror's.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"

namespace {
// Turns an error code into text: the table of the build's own codes is searched first, and a code
// not found there goes to strerror_r as an errno value. A table code equal to an errno value would
// therefore hide the system's text for it.
struct OwnError {
    uint32_t code;
    const char* text;
};

constexpr OwnError kOwnErrors[] = {
    {kNoServiceManagerError, "This build has no service manager"},
    {kNotStartedBySystemdError, "The program was not started by systemd (NOTIFY_SOCKET is not set)"},
    {kServiceNotActiveError, "The service is not active"},
    {kSystemctlFailedError, "systemctl reported a failure"},
    {kUnitProgramPathError,
     "The program's path cannot stand in a systemd unit (it must be absolute, "
     "without quotes, backslashes or control characters)"},
    {kPackageUnitHiddenError,
     "A package installed the service's unit in /lib/systemd/system; a unit in /etc/systemd/system "
     "would hide it. Change the package's settings instead (systemctl enable, disable or edit)"},
    {kPackageUnitOwnedError,
     "The service's unit belongs to a package (in /lib/systemd/system): remove the package instead "
     "(apt remove morvane)"},
};

// The texts of the build's own codes; null for every errno value.
const char* OwnErrorText(uint32_t code) {
    for (const OwnError& own : kOwnErrors) {
        if (own.code == code) return own.text;
    }
    return nullptr;
}
}  // namespace

bool PosixErrorTexts::ErrorText(uint32_t code, char* buffer, int size) {
    if (size <= 0) return false;
    char scratch[256];
    const char* text = OwnErrorText(code);
    // This strerror_r returns the text's address, which may lie outside scratch, so only the
    // returned pointer is read.
    if (!text) text = strerror_r(static_cast<int>(code), scratch, sizeof scratch);
    // The terminator needs room too: a 10-character text fits size 11, while size 10 yields an
    // empty buffer and false, not a cut text.
    if (!text || !*text || static_cast<int>(std::strlen(text)) >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
    return true;
}

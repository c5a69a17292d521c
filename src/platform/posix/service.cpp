// May include: <syslog.h>. The service side of the service manager; error events go to syslog.
#include <cerrno>
#include <syslog.h>

#include "platform/posix/posix_platform.h"

// This build has no service manager to talk to yet: each of these fails with ENOSYS.
bool PosixPlatform::StartDispatcher(const char*, ServiceMainRoutine) {
    SetPosixLastError(ENOSYS);
    return false;
}

StatusHandle PosixPlatform::RegisterControlHandler(const char*, ServiceControlRoutine) {
    SetPosixLastError(ENOSYS);
    return 0;
}

bool PosixPlatform::SendServiceStatus(StatusHandle, const ServiceStatus&) {
    SetPosixLastError(ENOSYS);
    return false;
}

bool PosixPlatform::WriteErrorEvent(const char* source, const char* first, const char* second) {
    openlog(source, LOG_PID, LOG_DAEMON);
    syslog(LOG_ERR, "%s %s", first, second);
    closelog();
    return true;
}

// May include: <syslog.h>. The event log is syslog: the service's error events go
// there at error priority, under the source as the entry's tag.
#include <syslog.h>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system_log.h"

namespace {

void WriteToSyslog(const SystemLogEntry& entry) {
    openlog(entry.ident, LOG_PID, entry.facility);
    syslog(entry.priority, "%s %s", entry.first, entry.second);
    closelog();
}

SystemLogWriter g_systemLogWriter = WriteToSyslog;

}  // namespace

void SetSystemLogWriter(SystemLogWriter writer) {
    g_systemLogWriter = writer ? writer : WriteToSyslog;
}

// One line at error priority: the two strings, the first one first.
bool PosixEventLog::WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t*) {
    g_systemLogWriter(SystemLogEntry{source, LOG_DAEMON, LOG_ERR, first, second});
    return true;
}

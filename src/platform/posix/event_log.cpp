// May include: <syslog.h>. The event log is syslog, facility daemon, under the
// source as the entry's tag. Each entry's text begins with its event identifier
// in brackets, so that a rule of the journal or of rsyslog can pick out one kind.
#include <syslog.h>

#include <cstdio>

#include "platform/error_texts.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system_log.h"

namespace {

// An entry's text: syslog takes no more of one line than this anyway.
constexpr int kSystemLogTextSize = 1024;
constexpr int kReasonSize = 256;

void WriteToSyslog(const SystemLogEntry& entry) {
    openlog(entry.ident, LOG_PID, entry.facility);
    syslog(entry.priority, "%s", entry.text);
    closelog();
}

SystemLogWriter g_systemLogWriter = WriteToSyslog;

int PriorityOf(EventLevel level) {
    switch (level) {
        case EventLevel::kInformation:
            return LOG_INFO;
        case EventLevel::kWarning:
            return LOG_WARNING;
        case EventLevel::kError:
            break;
    }
    return LOG_ERR;
}

}  // namespace

void SetSystemLogWriter(SystemLogWriter writer) {
    g_systemLogWriter = writer ? writer : WriteToSyslog;
}

// One line at error priority: the two strings, the first one first, then the
// text of the code, since syslog has no message table to explain a number.
bool PosixEventLog::WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                                    uint32_t*) {
    char reason[kReasonSize];
    if (!SystemErrorTexts().ErrorText(code, reason, sizeof reason)) std::snprintf(reason, sizeof reason, "-");
    char text[kSystemLogTextSize];
    std::snprintf(text, sizeof text, "[0] %s %s (%s)", first, second, reason);
    g_systemLogWriter(SystemLogEntry{source, LOG_DAEMON, LOG_ERR, first, second, 0, text});
    return true;
}

bool PosixEventLog::WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text, uint32_t*) {
    char line[kSystemLogTextSize];
    std::snprintf(line, sizeof line, "[%u] %s", static_cast<unsigned>(id), text);
    g_systemLogWriter(SystemLogEntry{source, LOG_DAEMON, PriorityOf(level), text, "", id, line});
    return true;
}

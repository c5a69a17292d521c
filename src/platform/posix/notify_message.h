// A service status record in the words of systemd's notify protocol.
#pragma once

#include "platform/service_status.h"

constexpr int kNotifyMessageSize = 256;

// Running becomes READY=1, stop-pending STOPPING=1; every record also gives a
// STATUS= line naming the state and checkpoint (and, when stopped, the exit code,
// with ERRNO= when that is not 0); a wait hint that is not 0 becomes
// EXTEND_TIMEOUT_USEC. False when the message does not fit size.
bool FormatNotifyMessage(const ServiceStatus& status, char* buffer, int size);

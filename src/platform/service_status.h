// The service status record and the numbers of the service manager's protocol, as
// the service side reports them and the installer side reads them.
#pragma once

#include <cstdint>

#include "platform/error_codes.h"

// The status record, field for field as the service manager keeps it.
struct ServiceStatus {
    uint32_t serviceType;
    uint32_t currentState;
    uint32_t controlsAccepted;
    uint32_t exitCode;  // the system's error code the service stopped with
    uint32_t serviceSpecificExitCode;
    uint32_t checkPoint;
    uint32_t waitHint;  // milliseconds
};

// Values of the service manager's protocol (the same numbers on every platform).
constexpr uint32_t kServiceOwnProcess = 0x10;
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;
constexpr uint32_t kServiceAcceptStop = 1;

// The service side of the service manager: the dispatcher that runs the service's
// routine, the control handler, and the status reports.
#pragma once

#include <cstdint>

#include "platform/service_status.h"

using ServiceMainRoutine = void (*)(int argc, char** argv);
using ServiceControlRoutine = void (*)(uint32_t control);

// Every call that fails gives its system error code in *error (error may be null).
class ServiceDispatcher {
public:
    virtual ~ServiceDispatcher() = default;

    // Runs routine as the service serviceName; returns when the service has stopped,
    // or at once with false when the process was not started by the service manager.
    virtual bool StartDispatcher(const char* serviceName, ServiceMainRoutine routine, uint32_t* error) = 0;
    // True when the service manager started this process (so that nobody reads its
    // standard output); false where the system cannot tell before the dispatcher runs.
    virtual bool StartedByServiceManager() = 0;
    // From the service's routine: controls go to routine, and status reports become possible.
    virtual bool RegisterControlHandler(const char* serviceName, ServiceControlRoutine routine, uint32_t* error) = 0;
    // To the service manager, once the control handler is registered.
    virtual bool SendServiceStatus(const ServiceStatus& status, uint32_t* error) = 0;
};

// The one in use: a test's, else the system's.
ServiceDispatcher& CurrentServiceDispatcher();
// Puts replacement in place (null: the system's again) and returns the one it replaces.
ServiceDispatcher* SetServiceDispatcher(ServiceDispatcher* replacement);
// The real one of this build.
ServiceDispatcher& SystemServiceDispatcher();

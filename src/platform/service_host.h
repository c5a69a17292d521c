// Running as a service: the service manager starts the service and asks it to
// stop through the host's callbacks, and takes the status records that the host
// sends. Which record goes out when is the host's; the platform only passes it on.
#pragma once

#include <cstdint>

#include "platform/service_status.h"

class ServiceStatusReporter {
public:
    virtual ~ServiceStatusReporter() = default;
    // False, with the system's code in *error (error may be null), when the record was not taken.
    virtual bool SendStatus(const ServiceStatus& status, uint32_t* error) = 0;
};

// Start runs on a thread of the platform's choosing; the requests may come on any
// other thread, before Start, while it runs, and after it returned.
class ServiceCallbacks {
public:
    virtual ~ServiceCallbacks() = default;
    // The whole run of the service: its status goes to reporter, valid until Start returns.
    virtual void Start(ServiceStatusReporter& reporter) = 0;
    // The service manager asks the service to stop.
    virtual void StopRequested() = 0;
    // The service manager asks for the service's status again.
    virtual void StatusRequested() = 0;
};

class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    // Runs callbacks as the service serviceName; returns true once the service has
    // stopped, or at once false, with the system's code in *error (error may be null),
    // when the process was not started by the service manager or cannot serve it.
    virtual bool RunService(const char* serviceName, ServiceCallbacks& callbacks, uint32_t* error) = 0;
    // True when the service manager started this process (so that nobody reads its
    // standard output); false where the system cannot tell before the service runs.
    virtual bool StartedByServiceManager() = 0;
};

// The real one of this build.
ServiceHost& SystemServiceHost();

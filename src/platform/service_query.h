// What the service manager says of a service, asked with the least rights it
// takes (Windows: connect to the manager, query the service's status), so that
// any user may ask.
#pragma once

#include <cstdint>

// A state beside the service manager's own (kServiceStopped and the others in platform.h).
constexpr uint32_t kServiceNotInstalled = 0;

class ServiceQuery {
public:
    virtual ~ServiceQuery() = default;
    // The current state of service name, or kServiceNotInstalled; false, with the
    // system's code in *error, when the manager could not tell.
    virtual bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) = 0;
};

// The one in use: a test's, else the system's.
ServiceQuery& CurrentServiceQuery();
// A test puts its own in place (null: the system's again); returns the one replaced.
ServiceQuery* SetServiceQuery(ServiceQuery* replacement);
ServiceQuery& SystemServiceQuery();

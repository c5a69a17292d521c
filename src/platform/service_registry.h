// The installer side of the service manager: the registration of the service, its
// stop and state, and the event log's source.
#pragma once

#include <cstdint>

#include "platform/service_status.h"

// An opaque handle of the manager or of one service; 0 is the null handle.
using ManagerHandle = uintptr_t;

// A state beside the service manager's own (kServiceStopped and the others).
constexpr uint32_t kServiceNotInstalled = 0;

// When the service manager starts a service: on request only, at boot, or at boot
// after the services that start at once (delayed).
enum class StartType { kDemand, kAuto, kDelayed };

// How long after a fault ended the service the manager starts it again.
constexpr uint32_t kRestartAfterFaultSeconds = 60;

// Every call that fails gives its system error code in *error (error may be null).
class ServiceRegistry {
public:
    virtual ~ServiceRegistry() = default;

    virtual ManagerHandle OpenManager(uint32_t* error) = 0;
    // An own-process, demand-start service under LocalSystem, with normal error control.
    virtual ManagerHandle CreateManagedService(ManagerHandle manager, const char* name, const char* displayName,
                                               const char* commandLine, uint32_t* error) = 0;
    virtual ManagerHandle OpenManagedService(ManagerHandle manager, const char* name, uint32_t* error) = 0;
    virtual bool SendStopControl(ManagerHandle service, ServiceStatus* status, uint32_t* error) = 0;
    virtual bool QueryManagedService(ManagerHandle service, ServiceStatus* status, uint32_t* error) = 0;
    virtual bool DeleteManagedService(ManagerHandle service, uint32_t* error) = 0;
    virtual void CloseManagerHandle(ManagerHandle handle) = 0;
    // Points service at commandLine under displayName: an own-process service under
    // LocalSystem, with normal error control, started as start says. Windows keeps
    // the delay of a delayed start apart: see SetDelayedAutoStart.
    virtual bool ChangeManagedService(ManagerHandle service, const char* displayName, const char* commandLine,
                                      StartType start, uint32_t* error) = 0;
    // Sets or clears the delay of an automatic start; clearing one the system cannot
    // report is no failure. Where the start type carries the delay itself, true.
    virtual bool SetDelayedAutoStart(ManagerHandle service, bool delayed, uint32_t* error) = 0;
    // After a fault, the service manager starts service again kRestartAfterFaultSeconds
    // later, each time. A fault is an end without a reported stop (Windows), or by a
    // signal (systemd); a service that reports its stop, with whatever code, stays
    // stopped. Where the service's unit carries this already, true.
    virtual bool SetRestartAfterFault(ManagerHandle service, uint32_t* error) = 0;
    // The one-line description that the services console shows for service.
    virtual bool DescribeManagedService(ManagerHandle service, const char* description, uint32_t* error) = 0;
    // The application log's event source, with the file that holds its message table.
    virtual bool AddEventSource(const char* source, const char* messageFile, uint32_t* error) = 0;
    virtual bool DeleteEventSource(const char* source, uint32_t* error) = 0;
    // The current state of service name, or kServiceNotInstalled, asked with the
    // least rights it takes (Windows: connect to the manager, query the service's
    // status), so that any user may ask.
    virtual bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) = 0;
};

// The one in use: a test's, else the system's.
ServiceRegistry& CurrentServiceRegistry();
// Puts replacement in place (null: the system's again) and returns the one it replaces.
ServiceRegistry* SetServiceRegistry(ServiceRegistry* replacement);
// The real one of this build.
ServiceRegistry& SystemServiceRegistry();

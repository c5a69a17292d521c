// The installer side of the service manager, as whole tasks: install, remove, and
// the state of a service. Each task goes on past a step that fails when the steps
// after it still make sense, and tells every failed step with its system error code.
#pragma once

#include <cstdint>

#include "platform/service_status.h"

// A state beside the service manager's own (kServiceStopped and the others).
constexpr uint32_t kServiceNotInstalled = 0;

// When the service manager starts a service: on request only, at boot, or at boot
// after the services that start at once (delayed).
enum class StartType { kDemand, kAuto, kDelayed };

// How long after a fault ended the service the manager starts it again.
constexpr uint32_t kRestartAfterFaultSeconds = 60;

// The steps of the tasks, in the order they are taken.
enum class ServiceStep {
    kOpenManager,        // the right to register services
    kCreate,             // a new registration (as a demand-start one)
    kOpen,               // the registration that is there
    kChangeStart,        // the program, display name and start type of the registration
    kDelayedStart,       // the delay of an automatic start, where it is kept apart
    kDescribe,           // the one-line description the services console shows
    kRestartAfterFault,  // the manager's recovery from a fault
    kAddEventSource,     // the event log's source, with the file of its message table
    kStop,               // the service did not stop (code: none, the wait saw it)
    kDelete,             // the registration's removal
    kDeleteEventSource,  // the source's removal; one that is not there is no failure
};

struct ServiceStepFailure {
    ServiceStep step;
    uint32_t code;
};

// The failed steps of one task, in the order they failed.
class ServiceTaskOutcome {
public:
    static constexpr int kMaxFailures = 8;

    void Add(ServiceStep step, uint32_t code);
    int Count() const { return count_; }
    const ServiceStepFailure& At(int i) const { return failures_[i]; }
    bool Failed(ServiceStep step) const;

private:
    ServiceStepFailure failures_[kMaxFailures] = {};
    int count_ = 0;
};

// An own-process service under LocalSystem, with normal error control, that runs
// commandLine (the program at path). After a fault, the manager starts it again
// kRestartAfterFaultSeconds later, each time: a fault is an end without a reported
// stop (Windows), or by a signal (systemd); a service that reports its stop, with
// whatever code, stays stopped.
struct ServiceInstallation {
    const char* name;
    const char* displayName;
    const char* path;
    const char* commandLine;
    StartType start;
    bool takeOver;  // a registration that is there becomes this one
    const char* description;
    const char* eventSource;  // its message table is the program at path
};

// What the removal tells while it waits for the service to stop; each call comes
// before the wait that follows it.
class StopWatcher {
public:
    virtual ~StopWatcher() = default;
    // The service accepted the stop control (a refused one, for a service that does not run, is not told).
    virtual void StopRequested() = 0;
    // A query found it stopping still.
    virtual void StillStopping() = 0;
    // The wait is over: stopped, or in another state or no longer readable.
    virtual void StopEnded(bool stopped) = 0;
};

class ServiceRegistry {
public:
    virtual ~ServiceRegistry() = default;

    // A new registration, or with takeOver the one that is there; with it, the start
    // type, the description, the recovery and the event source. Only the steps up to
    // the registration itself end the task; a later step's failure leaves the
    // service installed.
    virtual void InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) = 0;
    // Stops service name when it runs, watched by watcher, then removes its registration
    // and eventSource. A service that failed to stop is removed all the same, as far
    // as the manager lets it be.
    virtual void RemoveService(const char* name, const char* eventSource, StopWatcher& watcher,
                               ServiceTaskOutcome* outcome) = 0;
    // The current state of service name, or kServiceNotInstalled, asked with the
    // least rights it takes (Windows: connect to the manager, query the service's
    // status), so that any user may ask. Failing, with the code in *error (may be null).
    virtual bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) = 0;
};

// The real one of this build.
ServiceRegistry& SystemServiceRegistry();

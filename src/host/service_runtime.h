// The service's side of its conversation with the service manager: which status
// record goes out when, and when a stop is taken. The platform's service host runs
// it and passes the records on.
#pragma once

#include <cstdint>

#include "platform/service_host.h"
#include "scheduler/worker_status.h"

// The wait hint of every start-pending report, in milliseconds.
constexpr uint32_t kStartPendingWaitHint = 3000;

// Runs the program as the service through the platform's service host: true once
// the service has stopped; false, with the host's code in *error, when it could not run.
bool RunAsService(uint32_t* error);
// What the service host runs: the worker as the service, and the manager's requests.
ServiceCallbacks& ServiceRuntime();

// While it lives, the service's status records go to reporter, and the service is
// start-pending until a report says otherwise (the service's start holds one around the worker).
class ServiceReporting {
public:
    explicit ServiceReporting(ServiceStatusReporter& reporter);
    ~ServiceReporting();
    ServiceReporting(const ServiceReporting&) = delete;
    ServiceReporting& operator=(const ServiceReporting&) = delete;
};

// False, with the failed report's code in *error (when error is not null), when the
// record could not be sent.
bool ReportServiceStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* error = nullptr);
// Records code as the stop exit code and writes the error event of text with it.
void ReportErrorEvent(const char* text, uint32_t code);
// The worker's reports as status records to the service manager (kept while the service runs the worker).
WorkerStatus& ServiceWorkerStatus();

// The record as last filled, the stop exit code, and a fresh start of the runtime's state.
ServiceStatus CurrentServiceStatus();
int32_t StopExitCode();
// The exit code of the last stopped report: 0 after a normal stop or before any.
uint32_t ServiceExitCode();
void ResetServiceRuntime();

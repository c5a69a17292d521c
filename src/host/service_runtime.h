// The service's side of its conversation with the service manager.
#pragma once

#include <cstdint>

#include "platform/service_dispatcher.h"
#include "scheduler/worker_status.h"

// The wait hint of every start-pending report, in milliseconds.
constexpr uint32_t kStartPendingWaitHint = 3000;

void ServiceMain(int argc, char** argv);
void ServiceControlHandler(uint32_t control);
// False, with the failed report's code in *error (when error is not null), when the
// record could not be sent.
bool ReportServiceStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* error = nullptr);
// Records code as the stop exit code and writes the error event of text with it.
void ReportErrorEvent(const char* text, uint32_t code);
// The worker's reports as status records to the service manager (kept while ServiceMain runs the worker).
WorkerStatus& ServiceWorkerStatus();

// The record as last filled, the stop exit code, and a fresh start of the runtime's state.
ServiceStatus CurrentServiceStatus();
int32_t StopExitCode();
// The exit code of the last stopped report: 0 after a normal stop or before any.
uint32_t ServiceExitCode();
void ResetServiceRuntime();

// The service's side of its conversation with the service manager.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The wait hint of every start-pending report, in milliseconds.
constexpr uint32_t kStartPendingWaitHint = 3000;

void ServiceMain(int argc, char** argv);
void ServiceControlHandler(uint32_t control);
bool ReportServiceStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint);
void ReportErrorEvent(const char* text);

// The record as last filled, the stop exit code, and a fresh start of the runtime's state.
ServiceStatus CurrentServiceStatus();
int32_t StopExitCode();
void ResetServiceRuntime();

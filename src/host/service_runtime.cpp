#include "host/service_runtime.h"

#include <cstdio>

#include "foundation/console.h"
#include "foundation/service_names.h"
#include "platform/error_codes.h"
#include "scheduler/worker.h"
#include "scheduler/worker_messages.h"

// The wait hint of start-pending covers the worker's wait for its file to settle.
static_assert(kFirstLoadPatienceMilliseconds + kSettleMilliseconds <= kStartPendingWaitHint,
              "the start-pending wait hint covers the wait for the file and its load");

namespace {

constexpr int kEventTextSize = 256;
constexpr char kEventFirstString[] = "%s error: %d";
constexpr char kSetServiceStatusCall[] = "SetServiceStatus";
constexpr uint32_t kFirstCheckPoint = 1;
constexpr ServiceStatus kInitialStatus = {kServiceOwnProcess, kServiceStopped, 0, 0, 0, 0, 0};

uint32_t ControlsAccepted(uint32_t state) {
    return state == kServiceStartPending ? 0 : kServiceAcceptStop;
}

// A stopped service takes no more stops, whatever its record says it accepts.
bool AcceptsStop(const ServiceStatus& status) {
    return (status.controlsAccepted & kServiceAcceptStop) != 0 && status.currentState != kServiceStopped;
}

}  // namespace

ServiceRuntime::ServiceRuntime(const Platform& platform)
    : platform_(platform), stop_(platform.clock), reports_(*this), status_(kInitialStatus),
      checkPoint_(kFirstCheckPoint) {}

bool ServiceRuntime::Reports::StartPending(uint32_t* error) {
    return runtime_.ReportStatus(kServiceStartPending, kNoError, kStartPendingWaitHint, error);
}

bool ServiceRuntime::Reports::Running(uint32_t* error) {
    return runtime_.ReportStatus(kServiceRunning, kNoError, 0, error);
}

// Running and stopped carry no checkpoint; every other state takes the next one.
uint32_t ServiceRuntime::NextCheckPoint(uint32_t state) {
    if (state == kServiceRunning || state == kServiceStopped) return 0;
    return checkPoint_++;
}

// A worker that could not start says why; otherwise the last error event's code, if any.
uint32_t ServiceRuntime::FinalExitCode(uint32_t workerCode) const {
    return workerCode != kNoError ? workerCode : static_cast<uint32_t>(StopExitCode());
}

// Stop-pending goes out before the worker can see the request.
void ServiceRuntime::StopService() {
    ReportStatus(kServiceStopPending, kNoError, 0);
    stop_.Request();
}

// Fills the record for state and sends it; a sent record that accepts a stop hands
// over a stop held until then (*releaseHeld).
bool ServiceRuntime::SendRecord(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* failure,
                                bool* releaseHeld) {
    std::lock_guard<std::mutex> hold(statusLock_);
    status_.controlsAccepted = ControlsAccepted(state);
    status_.currentState = state;
    status_.exitCode = exitCode;
    status_.waitHint = waitHint;
    status_.checkPoint = NextCheckPoint(state);
    // Outside the service's run there is no manager to send to.
    if (!reporter_) {
        *failure = GeneralFailureErrorCode();
        return false;
    }
    if (!reporter_->SendStatus(status_, failure)) return false;
    stopAccepted_ = AcceptsStop(status_);
    *releaseHeld = stopAccepted_ && stopHeld_;
    if (*releaseHeld) stopHeld_ = false;
    return true;
}

void ServiceRuntime::Start(ServiceStatusReporter& reporter) {
    Reporting reporting(*this, reporter);
    uint32_t workerCode = kNoError;
    if (ReportStatus(kServiceStartPending, kNoError, kStartPendingWaitHint)) {
        workerCode = RunWorker(WorkerRun{platform_, stop_, reports_});
    }
    ReportStatus(kServiceStopped, FinalExitCode(workerCode), 0);
}

void ServiceRuntime::StopRequested() {
    {
        std::lock_guard<std::mutex> hold(statusLock_);
        if (!stopAccepted_) {
            stopHeld_ = true;
            return;
        }
    }
    StopService();
}

void ServiceRuntime::StatusRequested() {
    uint32_t state;
    {
        std::lock_guard<std::mutex> hold(statusLock_);
        if (!reporter_) return;
        state = status_.currentState;
    }
    ReportStatus(state, kNoError, 0);
}

bool ServiceRuntime::Run(uint32_t* error) {
    {
        std::lock_guard<std::mutex> hold(statusLock_);
        stopAccepted_ = false;
        stopHeld_ = false;
    }
    return platform_.service.RunService(kServiceName, *this, error);
}

ServiceRuntime::Reporting::Reporting(ServiceRuntime& runtime, ServiceStatusReporter& reporter) : runtime_(runtime) {
    std::lock_guard<std::mutex> hold(runtime_.statusLock_);
    runtime_.reporter_ = &reporter;
    runtime_.status_.serviceType = kServiceOwnProcess;
    runtime_.status_.serviceSpecificExitCode = 0;
    // A request that arrives before the first report must not answer "stopped".
    runtime_.status_.currentState = kServiceStartPending;
}

ServiceRuntime::Reporting::~Reporting() {
    std::lock_guard<std::mutex> hold(runtime_.statusLock_);
    runtime_.reporter_ = nullptr;
}

bool ServiceRuntime::ReportStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* error) {
    if (ConsoleMode()) return true;
    uint32_t failure = kNoError;
    bool releaseHeld = false;
    if (!SendRecord(state, exitCode, waitHint, &failure, &releaseHeld)) {
        ReportErrorEvent(kSetServiceStatusCall, failure);
        SetError(error, failure);
        return false;
    }
    if (releaseHeld) StopService();
    return true;
}

void ServiceRuntime::ReportErrorEvent(const char* text, uint32_t code) {
    if (ConsoleMode()) return;
    int32_t recorded = static_cast<int32_t>(code);
    stopExitCode_.store(recorded);
    char first[kEventTextSize];
    std::snprintf(first, sizeof first, kEventFirstString, kServiceName, recorded);
    // An event source that cannot be registered drops the event; the code stays recorded.
    platform_.events.WriteErrorEvent(kServiceName, first, text, code, nullptr);
}

ServiceStatus ServiceRuntime::Status() {
    std::lock_guard<std::mutex> hold(statusLock_);
    return status_;
}

uint32_t ServiceRuntime::ExitCode() {
    std::lock_guard<std::mutex> hold(statusLock_);
    return status_.currentState == kServiceStopped ? status_.exitCode : kNoError;
}

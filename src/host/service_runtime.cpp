#include "host/service_runtime.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "foundation/console.h"
#include "foundation/service_names.h"
#include "platform/error_codes.h"
#include "platform/event_log.h"
#include "scheduler/stop_request.h"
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

// The worker's thread and the thread of the manager's requests both report: the
// record, where it goes, the checkpoint counter and the stop's state are only
// touched under this lock.
std::mutex g_statusLock;
ServiceStatus g_status = kInitialStatus;
ServiceStatusReporter* g_reporter = nullptr;
uint32_t g_checkPoint = kFirstCheckPoint;
// Whether the last record sent accepts a stop, and whether a stop asked for before
// then waits for one that does.
bool g_stopAccepted = false;
bool g_stopHeld = false;

std::atomic<int32_t> g_stopExitCode{0};

class ServiceReports : public WorkerStatus {
public:
    bool StartPending(uint32_t* error) override {
        return ReportServiceStatus(kServiceStartPending, kNoError, kStartPendingWaitHint, error);
    }
    bool Running(uint32_t* error) override { return ReportServiceStatus(kServiceRunning, kNoError, 0, error); }
};

ServiceReports g_serviceReports;

uint32_t ControlsAccepted(uint32_t state) {
    return state == kServiceStartPending ? 0 : kServiceAcceptStop;
}

// A stopped service takes no more stops, whatever its record says it accepts.
bool AcceptsStop(const ServiceStatus& status) {
    return (status.controlsAccepted & kServiceAcceptStop) != 0 && status.currentState != kServiceStopped;
}

// Running and stopped carry no checkpoint; every other state takes the next one.
uint32_t NextCheckPoint(uint32_t state) {
    if (state == kServiceRunning || state == kServiceStopped) return 0;
    return g_checkPoint++;
}

// A worker that could not start says why; otherwise the last error event's code, if any.
uint32_t FinalExitCode(uint32_t workerCode) {
    return workerCode != kNoError ? workerCode : static_cast<uint32_t>(StopExitCode());
}

// Stop-pending goes out before the worker can see the request.
void StopService() {
    ReportServiceStatus(kServiceStopPending, kNoError, 0);
    RequestStop();
}

// Fills the record for state and sends it; a sent record that accepts a stop hands
// over a stop held until then (*releaseHeld).
bool SendRecord(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* failure, bool* releaseHeld) {
    std::lock_guard<std::mutex> hold(g_statusLock);
    g_status.controlsAccepted = ControlsAccepted(state);
    g_status.currentState = state;
    g_status.exitCode = exitCode;
    g_status.waitHint = waitHint;
    g_status.checkPoint = NextCheckPoint(state);
    // Outside the service's run there is no manager to send to.
    if (!g_reporter) {
        *failure = GeneralFailureErrorCode();
        return false;
    }
    if (!g_reporter->SendStatus(g_status, failure)) return false;
    g_stopAccepted = AcceptsStop(g_status);
    *releaseHeld = g_stopAccepted && g_stopHeld;
    if (*releaseHeld) g_stopHeld = false;
    return true;
}

class Callbacks : public ServiceCallbacks {
public:
    void Start(ServiceStatusReporter& reporter) override {
        ServiceReporting reporting(reporter);
        uint32_t workerCode = kNoError;
        if (ReportServiceStatus(kServiceStartPending, kNoError, kStartPendingWaitHint)) {
            WorkerStatus* previous = SetWorkerStatus(&g_serviceReports);
            workerCode = RunWorker(0, nullptr);
            SetWorkerStatus(previous);
        }
        ReportServiceStatus(kServiceStopped, FinalExitCode(workerCode), 0);
    }

    // A stop that the service does not accept yet (while it starts) waits until it
    // does: the manager never sees stop-pending before running.
    void StopRequested() override {
        {
            std::lock_guard<std::mutex> hold(g_statusLock);
            if (!g_stopAccepted) {
                g_stopHeld = true;
                return;
            }
        }
        StopService();
    }

    // Before the service's start there is nothing to report again.
    void StatusRequested() override {
        uint32_t state;
        {
            std::lock_guard<std::mutex> hold(g_statusLock);
            if (!g_reporter) return;
            state = g_status.currentState;
        }
        ReportServiceStatus(state, kNoError, 0);
    }
};

Callbacks g_callbacks;

}  // namespace

bool RunAsService(uint32_t* error) {
    {
        std::lock_guard<std::mutex> hold(g_statusLock);
        g_stopAccepted = false;
        g_stopHeld = false;
    }
    return CurrentServiceHost().RunService(kServiceName, g_callbacks, error);
}

ServiceCallbacks& ServiceRuntime() {
    return g_callbacks;
}

ServiceReporting::ServiceReporting(ServiceStatusReporter& reporter) {
    std::lock_guard<std::mutex> hold(g_statusLock);
    g_reporter = &reporter;
    g_status.serviceType = kServiceOwnProcess;
    g_status.serviceSpecificExitCode = 0;
    // A request that arrives before the first report must not answer "stopped".
    g_status.currentState = kServiceStartPending;
}

ServiceReporting::~ServiceReporting() {
    std::lock_guard<std::mutex> hold(g_statusLock);
    g_reporter = nullptr;
}

bool ReportServiceStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* error) {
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

void ReportErrorEvent(const char* text, uint32_t code) {
    if (ConsoleMode()) return;
    int32_t recorded = static_cast<int32_t>(code);
    g_stopExitCode.store(recorded);
    char first[kEventTextSize];
    std::snprintf(first, sizeof first, kEventFirstString, kServiceName, recorded);
    // An event source that cannot be registered drops the event; the code stays recorded.
    CurrentEventLog().WriteErrorEvent(kServiceName, first, text, code, nullptr);
}

WorkerStatus& ServiceWorkerStatus() {
    return g_serviceReports;
}

ServiceStatus CurrentServiceStatus() {
    std::lock_guard<std::mutex> hold(g_statusLock);
    return g_status;
}

int32_t StopExitCode() {
    return g_stopExitCode.load();
}

uint32_t ServiceExitCode() {
    std::lock_guard<std::mutex> hold(g_statusLock);
    return g_status.currentState == kServiceStopped ? g_status.exitCode : kNoError;
}

void ResetServiceRuntime() {
    std::lock_guard<std::mutex> hold(g_statusLock);
    g_status = kInitialStatus;
    g_checkPoint = kFirstCheckPoint;
    g_stopAccepted = false;
    g_stopHeld = false;
    g_stopExitCode.store(0);
}

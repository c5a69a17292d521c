#include "host/service_runtime.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "foundation/console.h"
#include "foundation/service_names.h"
#include "platform/error_codes.h"
#include "platform/event_log.h"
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

// The worker's thread and the control handler's thread both report: the record,
// whether the control handler is registered, and the checkpoint counter are only touched under this lock.
std::mutex g_statusLock;
ServiceStatus g_status = kInitialStatus;
bool g_handlerRegistered = false;
uint32_t g_checkPoint = kFirstCheckPoint;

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

// Running and stopped carry no checkpoint; every other state takes the next one.
uint32_t NextCheckPoint(uint32_t state) {
    if (state == kServiceRunning || state == kServiceStopped) return 0;
    return g_checkPoint++;
}

uint32_t CurrentState() {
    std::lock_guard<std::mutex> hold(g_statusLock);
    return g_status.currentState;
}

// A worker that could not start says why; otherwise the last error event's code, if any.
uint32_t FinalExitCode(uint32_t workerCode) {
    return workerCode != kNoError ? workerCode : static_cast<uint32_t>(StopExitCode());
}

}  // namespace

void ServiceMain(int argc, char** argv) {
    {
        std::lock_guard<std::mutex> hold(g_statusLock);
        g_handlerRegistered =
            CurrentServiceDispatcher().RegisterControlHandler(kServiceName, ServiceControlHandler, nullptr);
        if (!g_handlerRegistered) return;
        g_status.serviceType = kServiceOwnProcess;
        g_status.serviceSpecificExitCode = 0;
        // A control that arrives before the first report must not answer "stopped".
        g_status.currentState = kServiceStartPending;
    }
    uint32_t workerCode = kNoError;
    if (ReportServiceStatus(kServiceStartPending, kNoError, kStartPendingWaitHint)) {
        WorkerStatus* previous = SetWorkerStatus(&g_serviceReports);
        workerCode = RunWorker(argc, argv);
        SetWorkerStatus(previous);
    }
    ReportServiceStatus(kServiceStopped, FinalExitCode(workerCode), 0);
}

void ServiceControlHandler(uint32_t control) {
    if (control == kServiceControlStop) {
        // Stop-pending goes out before the worker can see the request.
        ReportServiceStatus(kServiceStopPending, kNoError, 0);
        RequestStop();
        return;
    }
    ReportServiceStatus(CurrentState(), kNoError, 0);
}

bool ReportServiceStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* error) {
    if (ConsoleMode()) return true;
    bool sent;
    uint32_t failure = kNoError;
    {
        std::lock_guard<std::mutex> hold(g_statusLock);
        g_status.controlsAccepted = ControlsAccepted(state);
        g_status.currentState = state;
        g_status.exitCode = exitCode;
        g_status.waitHint = waitHint;
        g_status.checkPoint = NextCheckPoint(state);
        sent = CurrentServiceDispatcher().SendServiceStatus(g_status, &failure);
    }
    if (!sent) {
        ReportErrorEvent(kSetServiceStatusCall, failure);
        SetError(error, failure);
    }
    return sent;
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
    g_handlerRegistered = false;
    g_checkPoint = kFirstCheckPoint;
    g_stopExitCode.store(0);
}

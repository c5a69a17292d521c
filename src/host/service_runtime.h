// The service's side of its conversation with the service manager: which status
// record goes out when, and when a stop is taken. The platform's service host runs
// it and passes the records on.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/platform.h"
#include "platform/service_host.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker_status.h"

// The wait hint of every start-pending report, in milliseconds.
constexpr uint32_t kStartPendingWaitHint = 3000;

class ServiceRuntime : public ServiceCallbacks {
public:
    // Works through platform, which must outlive the runtime.
    explicit ServiceRuntime(const Platform& platform);
    ServiceRuntime(const ServiceRuntime&) = delete;
    ServiceRuntime& operator=(const ServiceRuntime&) = delete;

    // Runs the program as the service through the platform's service host: true once
    // the service has stopped; false, with the host's code in *error, when it could not run.
    bool Run(uint32_t* error);

    // What the service host calls: the worker as the service, and the manager's requests.
    void Start(ServiceStatusReporter& reporter) override;
    // A stop that the service does not accept yet (while it starts) waits until it
    // does: the manager never sees stop-pending before running.
    void StopRequested() override;
    // Before the service's start there is nothing to report again.
    void StatusRequested() override;

    // While it lives, the service's status records go to reporter, and the service is
    // start-pending until a report says otherwise (the service's start holds one around the worker).
    class Reporting {
    public:
        Reporting(ServiceRuntime& runtime, ServiceStatusReporter& reporter);
        ~Reporting();
        Reporting(const Reporting&) = delete;
        Reporting& operator=(const Reporting&) = delete;

    private:
        ServiceRuntime& runtime_;
    };

    // False, with the failed report's code in *error (when error is not null), when the
    // record could not be sent.
    bool ReportStatus(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* error = nullptr);
    // Records code as the stop exit code and writes the error event of text with it.
    void ReportErrorEvent(const char* text, uint32_t code);
    // The worker's reports as status records to the service manager.
    WorkerStatus& WorkerReports() { return reports_; }
    // The stop that ends the service's worker.
    StopRequest& Stop() { return stop_; }

    // The record as last filled, and the stop exit code.
    ServiceStatus Status();
    int32_t StopExitCode() const { return stopExitCode_.load(); }
    // The exit code of the last stopped report: 0 after a normal stop or before any.
    uint32_t ExitCode();

private:
    class Reports : public WorkerStatus {
    public:
        explicit Reports(ServiceRuntime& runtime) : runtime_(runtime) {}
        bool StartPending(uint32_t* error) override;
        bool Running(uint32_t* error) override;

    private:
        ServiceRuntime& runtime_;
    };

    void StopService();
    bool SendRecord(uint32_t state, uint32_t exitCode, uint32_t waitHint, uint32_t* failure, bool* releaseHeld);
    uint32_t NextCheckPoint(uint32_t state);
    uint32_t FinalExitCode(uint32_t workerCode) const;

    const Platform& platform_;
    StopRequest stop_;
    Reports reports_;
    // The worker's thread and the thread of the manager's requests both report: the
    // record, where it goes, the checkpoint counter and the stop's state are only
    // touched under this lock.
    std::mutex statusLock_;
    ServiceStatus status_;
    ServiceStatusReporter* reporter_ = nullptr;
    uint32_t checkPoint_;
    // Whether the last record sent accepts a stop, and whether a stop asked for before
    // then waits for one that does.
    bool stopAccepted_ = false;
    bool stopHeld_ = false;
    std::atomic<int32_t> stopExitCode_{0};
};

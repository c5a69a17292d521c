/*
 * Hands start-up a status receiver that is never null: with no replacement in place both reports
 * succeed at once, so a plain console run passes them.
 */
#include "scheduler/worker_status.h"

namespace {

class SilentStatus : public WorkerStatus {
public:
    bool StartPending(uint32_t*) override { return true; }
    bool Running(uint32_t*) override { return true; }
};

SilentStatus g_silentStatus;
WorkerStatus* g_replacement = nullptr;

}  // namespace

WorkerStatus& CurrentWorkerStatus() {
    return g_replacement ? *g_replacement : g_silentStatus;
}

WorkerStatus* SetWorkerStatus(WorkerStatus* replacement) {
    WorkerStatus* previous = g_replacement;
    g_replacement = replacement;
    return previous;
}

#include "scheduler/worker_events.h"

namespace {

class NoEvents : public WorkerEvents {
public:
    void LoadBegins() override {}
    void LoadEnded(const LoadOutcome&) override {}
    void TaskStarted(int) override {}
    void Heartbeat(const HeartbeatFacts&) override {}
    void TaskEndedWell(int) override {}
};

NoEvents g_noEvents;
WorkerEvents* g_replacement = nullptr;

}  // namespace

WorkerEvents& CurrentWorkerEvents() {
    return g_replacement ? *g_replacement : g_noEvents;
}

WorkerEvents* SetWorkerEvents(WorkerEvents* replacement) {
    WorkerEvents* previous = g_replacement;
    g_replacement = replacement;
    return previous;
}

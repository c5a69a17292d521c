/*
 * Hands every caller one shared, stateless object whose event methods return at once, so callers
 * need no null test.
 */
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

}  // namespace

WorkerEvents& NoWorkerEvents() {
    return g_noEvents;
}

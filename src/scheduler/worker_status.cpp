/*
 * Lends out one static status object whose reports succeed at once and leave *error untouched.
 */
#include "scheduler/worker_status.h"

namespace {

class SilentStatus : public WorkerStatus {
public:
    bool StartPending(uint32_t*) override { return true; }
    bool Running(uint32_t*) override { return true; }
};

SilentStatus g_silentStatus;

}  // namespace

WorkerStatus& NoWorkerStatus() {
    return g_silentStatus;
}

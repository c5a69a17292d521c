#include "platform/service_registry.h"

void ServiceTaskOutcome::Add(ServiceStep step, uint32_t code) {
    if (count_ < kMaxFailures) failures_[count_++] = ServiceStepFailure{step, code};
}

bool ServiceTaskOutcome::Failed(ServiceStep step) const {
    for (int i = 0; i < count_; ++i) {
        if (failures_[i].step == step) return true;
    }
    return false;
}

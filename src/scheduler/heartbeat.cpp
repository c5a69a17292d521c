/*
 * Keeps the heartbeat's rhythm across reloads and long gaps.
 */
#include "scheduler/heartbeat.h"

#include "scheduler/scheduler_messages.h"

void Heartbeat::AfterLoad(int32_t hours, int64_t now) {
    if (hours > 0 && period_ == 0) {
        last_ = now;
        counts_ = TaskCounts{};
    }
    period_ = hours * kSecondsPerHour;
}

int64_t Heartbeat::DueAt() const {
    return period_ > 0 ? last_ + period_ : INT64_MAX;
}

bool Heartbeat::Take(int64_t now, TaskCounts* counts) {
    if (period_ == 0 || now < last_ + period_) return false;
    // Moves by whole periods: with last_ 100, period_ 3600 and now 7400 it becomes 7300, so the
    // next is due at 10900.
    last_ += (now - last_) / period_ * period_;
    *counts = counts_;
    counts_ = TaskCounts{};
    return true;
}

// What the parts of one run of the scheduler share: the platform it was handed, the
// run's clock and its stop.
#pragma once

#include "platform/platform.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/stop_request.h"

struct SchedulerRun {
    const Platform& platform;
    const ScheduleClock& clock;
    const StopRequest& stop;
};

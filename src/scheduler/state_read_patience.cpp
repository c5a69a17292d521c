#include "scheduler/state_read_patience.h"

#include "platform/file_system.h"
#include "platform/wait.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/state_texts.h"
#include "scheduler/stop_request.h"

namespace {

bool Held(const StateReadResult& result) {
    return result.outcome == StateOutcome::kUnreadable && CurrentFileSystem().HeldByAnotherProcess(result.error);
}

}  // namespace

StateReadResult ReadStateFileOnceFree(const char* path, StateRecord* record, int64_t giveUpAt) {
    for (;;) {
        StateReadResult result = ReadStateFile(path, record);
        int64_t left = giveUpAt - ScheduleMilliseconds();
        if (!Held(result) || left <= 0 || StopRequested()) return result;
        CurrentWaiter().Wait(left < kStateReadRetryMilliseconds ? left : kStateReadRetryMilliseconds);
    }
}

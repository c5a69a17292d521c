#include "scheduler/state_read_patience.h"

#include "scheduler/state_texts.h"

namespace {

bool Held(FileSystem& files, const StateReadResult& result) {
    return result.outcome == StateOutcome::kUnreadable && files.HeldByAnotherProcess(result.error);
}

}  // namespace

StateReadResult ReadStateFileOnceFree(const SchedulerRun& run, const char* path, StateRecord* record, int64_t giveUpAt) {
    for (;;) {
        StateReadResult result = ReadStateFile(run.platform.files, path, record);
        int64_t left = giveUpAt - run.clock.Milliseconds();
        if (!Held(run.platform.files, result) || left <= 0 || run.stop.Requested()) return result;
        run.platform.waiter.Wait(left < kStateReadRetryMilliseconds ? left : kStateReadRetryMilliseconds);
    }
}

/*
 * Reduces raw readings of the service manager, the file system and the state record to the few
 * answers a status report needs. The functions keep nothing between calls, and where a reading
 * fails each falls back to a fixed answer.
 */
#include "check/status_facts.h"

#include "check/status_texts.h"
#include "foundation/text.h"
#include "platform/platform.h"
#include "platform/service_registry.h"
#include "scheduler/file_stamp.h"
#include "scheduler/state_record.h"
#include "scheduler/state_texts.h"

namespace {

struct StateName {
    uint32_t state;
    const char* name;
};

constexpr StateName kStateNames[] = {
    {kServiceNotInstalled, kStateNameNotInstalled}, {kServiceStopped, kStateNameStopped},
    {kServiceStartPending, kStateNameStartPending},  {kServiceStopPending, kStateNameStopPending},
    {kServiceRunning, kStateNameRunning},            {kServiceContinuePending, kStateNameContinuePending},
    {kServicePausePending, kStateNamePausePending},  {kServicePaused, kStateNamePaused},
};

}  // namespace

const char* ServiceStateName(uint32_t state) {
    for (const StateName& entry : kStateNames) {
        if (entry.state == state) return entry.name;
    }
    return kStateNameUnknown;
}


bool ScheduleChangedSince(const Platform& platform, const StateRecord& record) {
    FileStamp now;
    // A schedule whose stamps cannot be taken counts as unchanged.
    if (!now.Capture(platform, record.schedulePath.CStr())) return false;
    return now.CreationTime() != record.header.creation || now.LastWriteTime() != record.header.lastWrite ||
           now.Size() != record.header.size;
}

bool StateWriterRuns(FileSystem& files, const char* statePath) {
    Text lockPath;
    if (!lockPath.Assign(statePath) || !lockPath.AppendCStr(kStateLockSuffix)) return true;
    LockHandle lock = kNoLock;
    if (files.TakeLock(lockPath.CStr(), &lock, nullptr) != LockOutcome::kTaken) return true;
    // The lock was taken only as a probe; it is given back at once, since holding it would make
    // the next probe answer true.
    files.ReleaseLock(lock);
    return false;
}

// Both pending states count as running. Paused and the other remaining states give kStatusStopped:
// state 7 gives 3, whether or not the state file was read.
int StatusExitOf(bool known, uint32_t state, bool stateRead) {
    if (!known || state == kServiceNotInstalled) return kStatusNotInstalled;
    if (state == kServiceRunning || state == kServiceStartPending || state == kServiceStopPending) {
        return stateRead ? kStatusRunning : kStatusRunningNoState;
    }
    return kStatusStopped;
}

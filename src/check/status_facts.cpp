#include "check/status_facts.h"

#include "check/status_texts.h"
#include "platform/service_registry.h"
#include "scheduler/file_stamp.h"
#include "scheduler/state_record.h"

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


bool ScheduleChangedSince(const StateRecord& record) {
    FileStamp now;
    if (!now.Capture(record.schedulePath.CStr())) return false;
    return now.CreationTime() != record.header.creation || now.LastWriteTime() != record.header.lastWrite ||
           now.Size() != record.header.size;
}

int StatusExitOf(bool known, uint32_t state, bool stateRead) {
    if (!known || state == kServiceNotInstalled) return kStatusNotInstalled;
    if (state == kServiceRunning || state == kServiceStartPending || state == kServiceStopPending) {
        return stateRead ? kStatusRunning : kStatusRunningNoState;
    }
    return kStatusStopped;
}

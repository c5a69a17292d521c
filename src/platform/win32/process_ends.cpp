// May include: <windows.h>. The table of followed processes and the queue of their
// ends, oldest first. Each process handle has a wait of the system's thread pool
// (RegisterWaitForSingleObject, once): its callback queues the end under the
// table's lock and sets the event that the system's wait includes, so any number of
// processes are followed beyond the 64 handles that one wait takes. The taker
// reads the exit code and times, and closes the handle.
#include <windows.h>

#include "platform/win32/process_ends.h"

namespace {

constexpr int64_t kFileTimeUnitsPerMillisecond = 10000;

struct Slot {
    bool used = false;
    HANDLE process = nullptr;
    HANDLE wait = nullptr;
    StartedProcess record;
    int64_t endedAt = 0;
};

// Under the lock: the slots' use and end times, the queue and the counts. A slot's
// handles and record are the starter's and the taker's (the worker's thread).
struct Table {
    Table() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    Slot slots[kFollowedLimit];
    int ended[kFollowedLimit];  // slot numbers, a ring from head
    int head = 0;
    int waiting = 0;
    int followed = 0;
    int nextClaim = 0;
};
Table g_table;
// Made before main, so that every thread finds it ready.
const HANDLE g_endEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);

class Locked {
public:
    Locked() { EnterCriticalSection(&g_table.lock); }
    ~Locked() { LeaveCriticalSection(&g_table.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

int64_t AsInt64(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

void CALLBACK OnProcessEnded(PVOID context, BOOLEAN) {
    const int index = static_cast<int>(reinterpret_cast<INT_PTR>(context));
    Locked locked;
    g_table.slots[index].endedAt = static_cast<int64_t>(GetTickCount64());
    g_table.ended[(g_table.head + g_table.waiting) % kFollowedLimit] = index;
    ++g_table.waiting;
    if (g_endEvent) SetEvent(g_endEvent);
}

int ClaimSlot() {
    Locked locked;
    for (int tried = 0; tried < kFollowedLimit; ++tried) {
        int index = (g_table.nextClaim + tried) % kFollowedLimit;
        if (g_table.slots[index].used) continue;
        g_table.slots[index].used = true;
        g_table.nextClaim = (index + 1) % kFollowedLimit;
        ++g_table.followed;
        return index;
    }
    return -1;
}

void ReleaseSlot(int index) {
    Locked locked;
    g_table.slots[index] = Slot{};
    --g_table.followed;
}

// The oldest end waiting, -1 when none; the event is reset with the last.
int NextEnded() {
    Locked locked;
    if (g_table.waiting == 0) return -1;
    int index = g_table.ended[g_table.head];
    g_table.head = (g_table.head + 1) % kFollowedLimit;
    if (--g_table.waiting == 0 && g_endEvent) ResetEvent(g_endEvent);
    return index;
}

// What the system tells of the ended process of slot; then the slot is free.
ProcessEnd TakeEnd(int index) {
    Slot& slot = g_table.slots[index];
    // Its callback has queued the end; this only lets it return before the wait goes.
    UnregisterWaitEx(slot.wait, INVALID_HANDLE_VALUE);
    ProcessEnd end;
    end.process = slot.record;
    end.endedAt = slot.endedAt;
    DWORD code = 0;
    end.statusKnown = GetExitCodeProcess(slot.process, &code) != 0;
    end.code = static_cast<int32_t>(code);
    FILETIME creation, exit, kernel, user;
    if (GetProcessTimes(slot.process, &creation, &exit, &kernel, &user)) {
        end.durationMilliseconds = (AsInt64(exit) - AsInt64(creation)) / kFileTimeUnitsPerMillisecond;
    }
    CloseHandle(slot.process);
    ReleaseSlot(index);
    return end;
}

}  // namespace

int64_t CreationTimeOf(void* handle) {
    FILETIME creation, exit, kernel, user;
    return GetProcessTimes(static_cast<HANDLE>(handle), &creation, &exit, &kernel, &user) ? AsInt64(creation) : 0;
}

// The slot is written before the wait is registered: the callback may come at once.
bool FollowProcessHandle(void* handle, const StartedProcess& process) {
    int index = ClaimSlot();
    if (index < 0) {
        CloseHandle(static_cast<HANDLE>(handle));
        return false;
    }
    Slot& slot = g_table.slots[index];
    slot.process = static_cast<HANDLE>(handle);
    slot.record = process;
    if (!RegisterWaitForSingleObject(&slot.wait, slot.process, OnProcessEnded,
                                     reinterpret_cast<PVOID>(static_cast<INT_PTR>(index)), INFINITE,
                                     WT_EXECUTEONLYONCE)) {
        CloseHandle(slot.process);
        ReleaseSlot(index);
        return false;
    }
    return true;
}

bool AlreadyFollowed(const StartedProcess& process) {
    Locked locked;
    for (const Slot& slot : g_table.slots) {
        if (slot.used && slot.record.id == process.id && slot.record.startedAt == process.startedAt) return true;
    }
    return false;
}

int TakeProcessEnds(ProcessEnd* ends, int capacity) {
    int taken = 0;
    for (int index; taken < capacity && (index = NextEnded()) >= 0;) ends[taken++] = TakeEnd(index);
    return taken;
}

int FollowedProcessCount() {
    Locked locked;
    return g_table.followed;
}

void* ProcessEndEvent() {
    return g_endEvent;
}

bool ProcessEndsWaiting() {
    Locked locked;
    return g_table.waiting > 0;
}

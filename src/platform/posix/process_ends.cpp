// May include: <sys/eventfd.h>, <time.h>, <unistd.h>. The table of followed
// processes and the queue of their ends, oldest first.
//
// The child signal's handler records ends, so whatever it touches is a fixed-size
// array of lock-free atomics and plain fields published by them. A slot goes
// free → claimed (a start in progress) → running → ended → free, or, for a process
// of an earlier run, free → earlier → ended → free; only the taker frees one, so
// the queue, one entry per ended slot, can never hold more than the table.
#include <atomic>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/process_ends.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

enum SlotState : int { kFree, kClaimed, kRunning, kEarlier, kEnded };

struct Slot {
    std::atomic<int> state{kFree};
    std::atomic<pid_t> pid{0};  // a running child's, for the handler
    StartedProcess process;
    int64_t startedSteady = 0;
    ProcessEnd end;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "the handler needs lock-free atomics");
static_assert((kFollowedLimit & (kFollowedLimit - 1)) == 0, "the queue's positions wrap with uint32_t");

Slot g_slots[kFollowedLimit];
// The ended slots in the order they ended, each as slot + 1; 0: none (yet) at the place.
std::atomic<int> g_ended[kFollowedLimit];
std::atomic<uint32_t> g_endedTail{0};
uint32_t g_endedHead = 0;  // the taker's own
std::atomic<int> g_endsWaiting{0};
std::atomic<int> g_followed{0};
std::atomic<int> g_earlierFollowed{0};
int g_nextClaim = 0;  // where the starter looks for a free slot first
// Made before main, so that the handler never is the first to ask for it.
const int g_endWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

void QueueEnd(int slot) {
    uint32_t place = g_endedTail.fetch_add(1) % kFollowedLimit;
    g_ended[place].store(slot + 1);
    g_endsWaiting.fetch_add(1);
    if (g_endWake < 0) return;
    const uint64_t one = 1;
    ssize_t written = write(g_endWake, &one, sizeof one);
    (void)written;  // full already (EAGAIN): it is readable, which is all that counts
}

bool Names(const Slot& slot, const StartedProcess& process) {
    return slot.process.id == process.id && slot.process.startedAt == process.startedAt;
}

// An earlier run's process that has gone, or whose id another process holds now.
bool Gone(const Slot& slot) {
    ProcessStat stat;
    if (!ReadProcessStat(static_cast<pid_t>(slot.process.id), &stat)) return true;
    return stat.state == 'Z' || stat.state == 'X' || stat.startTicks != slot.process.startedAt;
}

void EndEarlierProcess(int index, int64_t now) {
    Slot& slot = g_slots[index];
    slot.end = ProcessEnd{};
    slot.end.process = slot.process;
    slot.end.statusKnown = false;
    slot.end.endedAt = now;
    slot.end.durationMilliseconds = now - StartTicksToSteadyMilliseconds(slot.process.startedAt);
    g_earlierFollowed.fetch_sub(1);
    slot.state.store(kEnded);
    QueueEnd(index);
}

}  // namespace

int64_t BootMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
}

int ClaimSlot() {
    for (int tried = 0; tried < kFollowedLimit; ++tried) {
        int index = (g_nextClaim + tried) % kFollowedLimit;
        int expected = kFree;
        if (g_slots[index].state.compare_exchange_strong(expected, kClaimed)) {
            g_nextClaim = (index + 1) % kFollowedLimit;
            return index;
        }
    }
    return -1;
}

void StartFollowingChild(int index, const StartedProcess& process, int64_t startedSteady) {
    Slot& slot = g_slots[index];
    slot.process = process;
    slot.startedSteady = startedSteady;
    slot.pid.store(static_cast<pid_t>(process.id));
    g_followed.fetch_add(1);
    slot.state.store(kRunning);
}

void ReleaseSlot(int index) {
    g_slots[index].state.store(kFree);
}

int FindFollowedChild(pid_t pid) {
    for (int index = 0; index < kFollowedLimit; ++index) {
        const Slot& slot = g_slots[index];
        if (slot.state.load() == kRunning && slot.pid.load() == pid) return index;
    }
    return -1;
}

void RecordChildEnd(int index, bool bySignal, int32_t code, int64_t endedAt) {
    Slot& slot = g_slots[index];
    slot.end.process = slot.process;
    slot.end.statusKnown = true;
    slot.end.bySignal = bySignal;
    slot.end.code = code;
    slot.end.endedAt = endedAt;
    slot.end.durationMilliseconds = endedAt - slot.startedSteady;
    slot.state.store(kEnded);
    QueueEnd(index);
}

bool FollowRunningProcess(const StartedProcess& process) {
    int index = ClaimSlot();
    if (index < 0) return false;
    g_slots[index].process = process;
    g_followed.fetch_add(1);
    g_earlierFollowed.fetch_add(1);
    g_slots[index].state.store(kEarlier);
    return true;
}

bool AlreadyFollowed(const StartedProcess& process) {
    for (const Slot& slot : g_slots) {
        int state = slot.state.load();
        if ((state == kRunning || state == kEarlier) && Names(slot, process)) return true;
    }
    return false;
}

void LookAtEarlierProcesses() {
    if (g_earlierFollowed.load() == 0) return;
    const int64_t now = BootMilliseconds();
    for (int index = 0; index < kFollowedLimit; ++index) {
        if (g_slots[index].state.load() == kEarlier && Gone(g_slots[index])) EndEarlierProcess(index, now);
    }
}

int TakeProcessEnds(ProcessEnd* ends, int capacity) {
    ReapEndedChildren();  // in case a child signal was missed
    LookAtEarlierProcesses();
    int taken = 0;
    while (taken < capacity) {
        std::atomic<int>& place = g_ended[g_endedHead % kFollowedLimit];
        int entry = place.load();
        if (entry == 0) break;  // none, or one the handler is still writing
        place.store(0);
        ++g_endedHead;
        Slot& slot = g_slots[entry - 1];
        ends[taken++] = slot.end;
        g_endsWaiting.fetch_sub(1);
        g_followed.fetch_sub(1);
        slot.state.store(kFree);
    }
    return taken;
}

int FollowedProcessCount() {
    return g_followed.load();
}

int ProcessEndWakeDescriptor() {
    return g_endWake;
}

bool ProcessEndsWaiting() {
    return g_endsWaiting.load() > 0;
}

bool FollowsEarlierProcesses() {
    return g_earlierFollowed.load() > 0;
}

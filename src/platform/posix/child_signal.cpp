// May include: <signal.h>, <sys/wait.h>. The child signal's handler: it reaps every
// child that has ended, so none is left a zombie, and records the end of each
// followed one in the table (its status, and the time on CLOCK_BOOTTIME).
//
// A child may end before its start is recorded (the spawn returns after it ran).
// While a followed start is in progress, a child that the table does not know is
// therefore left unreaped: the start reaps it once its record is in place. Each
// side writes its own flag first and reads the other's after (all atomics
// sequentially consistent), so at least one of them sees the other.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/wait.h>

#include "platform/posix/process_ends.h"

namespace {

std::atomic<int> g_startsInProgress{0};
std::atomic<bool> g_reapLeftToStart{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler needs lock-free atomics");

// The next ended child, left waitable; 0 when there is none.
pid_t NextEndedChild() {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return 0;
    return info.si_pid;
}

// True when the child was reaped here (not by another reaper at the same moment).
bool Reap(pid_t child, siginfo_t* info) {
    std::memset(info, 0, sizeof *info);
    return waitid(P_PID, static_cast<id_t>(child), info, WEXITED | WNOHANG) == 0 && info->si_pid == child;
}

void OnChildSignal(int) {
    int savedErrno = errno;
    ReapEndedChildren();
    errno = savedErrno;
}

int InstallChildSignalHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnChildSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    return sigaction(SIGCHLD, &action, nullptr) == 0 ? 0 : errno;
}

void EndStartInProgress() {
    g_startsInProgress.fetch_sub(1);
    if (g_reapLeftToStart.exchange(false)) ReapEndedChildren();
}

}  // namespace

void ReapEndedChildren() {
    for (;;) {
        pid_t child = NextEndedChild();
        if (child <= 0) return;
        // Read before the table: a start that made this child and is no longer in
        // progress has its record in place.
        bool startsInProgress = g_startsInProgress.load() > 0;
        int slot = FindFollowedChild(child);
        if (slot < 0 && startsInProgress) {
            g_reapLeftToStart.store(true);
            if (g_startsInProgress.load() > 0) return;  // the start reaps it
            continue;  // the start ended meanwhile: its record may be this child's
        }
        siginfo_t info;
        if (!Reap(child, &info) || slot < 0) continue;
        bool bySignal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        RecordChildEnd(slot, bySignal, info.si_status, BootMilliseconds());
    }
}

int ChildSignalError() {
    static const int error = InstallChildSignalHandler();
    return error;
}

int BeginFollowedStart() {
    int slot = ClaimSlot();
    if (slot >= 0) g_startsInProgress.fetch_add(1);
    return slot;
}

void CommitFollowedStart(int slot, const StartedProcess& process, int64_t startedSteady) {
    StartFollowingChild(slot, process, startedSteady);
    EndStartInProgress();
}

void AbandonFollowedStart(int slot) {
    ReleaseSlot(slot);
    EndStartInProgress();
}

// May include: <pthread.h>, <signal.h>, <cstdlib>. The service side of the service
// manager, with systemd as the manager.
//
// systemd starts a Type=notify service with NOTIFY_SOCKET set and asks it to stop
// with SIGTERM. As Windows' dispatcher does, the calling thread becomes the
// dispatcher: it runs the service's routine on a thread of its own and, until
// that routine returns, takes each SIGTERM (blocked in every thread, so only
// sigwait() sees it) and hands it to the registered control routine as the stop
// control. Status reports become notify messages.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <signal.h>

#include "platform/error_codes.h"
#include "platform/posix/notify_message.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/service_session.h"
#include "platform/posix/systemd_notify.h"

namespace {

constexpr int kServiceNameSize = 257;

// What the service's thread starts with: the routine, and argv as Windows gives it (the service's name).
struct ServiceStart {
    ServiceMainRoutine routine;
    char name[kServiceNameSize];
    char* argv[2];
};

sigset_t StopSignal() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void* RunServiceRoutine(void* argument) {
    ServiceStart* start = static_cast<ServiceStart*>(argument);
    start->routine(1, start->argv);
    NoteServiceMainEnded();
    return nullptr;
}

void DispatchStopControls(const sigset_t& stopSignal) {
    while (!ServiceMainEnded()) {
        int signalNumber = 0;
        if (sigwait(&stopSignal, &signalNumber) != 0 || ServiceMainEnded()) continue;
        ServiceControlRoutine routine = TakeStopControl();
        if (routine) routine(kServiceControlStop);
    }
}

// The wake-up of the ended routine, or a SIGTERM that came too late to matter, may still be pending.
void DiscardPendingStops(const sigset_t& stopSignal) {
    struct timespec now = {0, 0};
    while (sigtimedwait(&stopSignal, nullptr, &now) > 0) {
    }
}

// 0 once the service's thread has run and ended, else the error that kept it from starting.
int RunService(const NotifyAddress& address, ServiceStart* start) {
    sigset_t stopSignal = StopSignal();
    sigset_t previousMask;
    int error = pthread_sigmask(SIG_BLOCK, &stopSignal, &previousMask);
    if (error != 0) return error;
    BeginServiceSession(address, pthread_self());
    pthread_t thread;
    error = pthread_create(&thread, nullptr, RunServiceRoutine, start);
    if (error == 0) {
        DispatchStopControls(stopSignal);
        pthread_join(thread, nullptr);
    }
    EndServiceSession();
    DiscardPendingStops(stopSignal);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return error;
}

bool Fail(int failure, uint32_t* error) {
    SetError(error, static_cast<uint32_t>(failure));
    return false;
}

}  // namespace

// systemd names its notification socket to every Type=notify service it starts.
bool PosixServiceDispatcher::StartedByServiceManager() {
    const char* value = std::getenv(kNotifySocketVariable);
    return value && *value;
}

bool PosixServiceDispatcher::StartDispatcher(const char* serviceName, ServiceMainRoutine routine, uint32_t* error) {
    const char* value = std::getenv(kNotifySocketVariable);
    NotifyAddress address;
    int failure = ReadNotifyAddress(value, &address);
    if (failure != 0) return Fail(failure, error);
    ServiceStart start = {};
    if (std::strlen(serviceName) >= sizeof start.name) return Fail(ENAMETOOLONG, error);
    start.routine = routine;
    std::strcpy(start.name, serviceName);
    start.argv[0] = start.name;
    // The address is the service's own: commands that it starts must not report to it.
    // The variable goes before any thread of the service's starts.
    char* saved = strdup(value);
    if (!saved) return Fail(ENOMEM, error);
    unsetenv(kNotifySocketVariable);
    failure = RunService(address, &start);
    // No thread of the service's has run: the process is as it was.
    if (failure != 0) setenv(kNotifySocketVariable, saved, 0);
    std::free(saved);
    if (failure != 0) return Fail(failure, error);
    return true;
}

bool PosixServiceDispatcher::RegisterControlHandler(const char*, ServiceControlRoutine routine, uint32_t* error) {
    if (SetSessionControlRoutine(routine)) return true;
    SetError(error, kNotStartedBySystemdError);
    return false;
}

bool PosixServiceDispatcher::SendServiceStatus(const ServiceStatus& status, uint32_t* error) {
    NotifyAddress address;
    if (!SessionNotifyAddress(&address)) return Fail(EBADF, error);
    char message[kNotifyMessageSize];
    if (!FormatNotifyMessage(status, message, sizeof message)) return Fail(EMSGSIZE, error);
    int failure = SendNotifyDatagram(address, message);
    if (failure != 0) return Fail(failure, error);
    NoteStatusSent(status);
    return true;
}

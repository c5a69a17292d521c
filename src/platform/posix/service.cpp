// May include: <pthread.h>, <signal.h>, <cstdlib>. Running as a service of systemd.
//
// systemd starts a Type=notify service with NOTIFY_SOCKET set and asks it to stop
// with SIGTERM. The service runs on the calling thread and its status records go
// out as notify messages. SIGTERM is blocked there (and so in every thread the
// service starts), and while the service runs a thread of its own takes it with
// sigwait(), as the console's stop signals are taken, and passes each one on as a
// stop request.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <signal.h>

#include "platform/error_codes.h"
#include "platform/posix/notify_message.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/systemd_notify.h"

namespace {

bool Fail(int failure, uint32_t* error) {
    SetError(error, static_cast<uint32_t>(failure));
    return false;
}

class NotifyReporter : public ServiceStatusReporter {
public:
    explicit NotifyReporter(const NotifyAddress& address) : address_(address) {}

    bool SendStatus(const ServiceStatus& status, uint32_t* error) override {
        char message[kNotifyMessageSize];
        if (!FormatNotifyMessage(status, message, sizeof message)) return Fail(EMSGSIZE, error);
        int failure = SendNotifyDatagram(address_, message);
        return failure == 0 || Fail(failure, error);
    }

private:
    NotifyAddress address_;
};

// What the stop thread passes SIGTERM on to, and whether the service has ended.
struct StopSignals {
    ServiceCallbacks* callbacks;
    std::atomic<bool> ended;
};

sigset_t StopSignal() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void* TakeStopSignals(void* argument) {
    StopSignals* stop = static_cast<StopSignals*>(argument);
    sigset_t stopSignal = StopSignal();
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&stopSignal, &signalNumber) != 0) continue;
        if (stop->ended.load()) return nullptr;
        stop->callbacks->StopRequested();
    }
}

// The wake-up of the stop thread, or a SIGTERM that came too late to matter, may still be pending.
void DiscardPendingStops(const sigset_t& stopSignal) {
    struct timespec now = {0, 0};
    while (sigtimedwait(&stopSignal, nullptr, &now) > 0) {
    }
}

// 0 once the service has run and ended, else the error that kept it from starting.
int ServeWithStopSignals(const NotifyAddress& address, ServiceCallbacks& callbacks) {
    sigset_t stopSignal = StopSignal();
    sigset_t previousMask;
    int error = pthread_sigmask(SIG_BLOCK, &stopSignal, &previousMask);
    if (error != 0) return error;
    StopSignals stop{&callbacks, {false}};
    pthread_t thread;
    error = pthread_create(&thread, nullptr, TakeStopSignals, &stop);
    if (error == 0) {
        NotifyReporter reporter(address);
        callbacks.Start(reporter);
        stop.ended.store(true);
        pthread_kill(thread, SIGTERM);
        pthread_join(thread, nullptr);
    }
    DiscardPendingStops(stopSignal);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return error;
}

}  // namespace

// systemd names its notification socket to every Type=notify service it starts.
bool PosixServiceHost::StartedByServiceManager() {
    const char* value = std::getenv(kNotifySocketVariable);
    return value && *value;
}

bool PosixServiceHost::RunService(const char*, ServiceCallbacks& callbacks, uint32_t* error) {
    const char* value = std::getenv(kNotifySocketVariable);
    NotifyAddress address;
    int failure = ReadNotifyAddress(value, &address);
    if (failure != 0) return Fail(failure, error);
    // The address is the service's own: commands that it starts must not report to it.
    // The variable goes before any thread of the service's starts.
    char* saved = strdup(value);
    if (!saved) return Fail(ENOMEM, error);
    unsetenv(kNotifySocketVariable);
    failure = ServeWithStopSignals(address, callbacks);
    // The service has not run: the process is as it was.
    if (failure != 0) setenv(kNotifySocketVariable, saved, 0);
    std::free(saved);
    if (failure != 0) return Fail(failure, error);
    return true;
}

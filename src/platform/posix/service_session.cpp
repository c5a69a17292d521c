// May include: <pthread.h>, <signal.h>. The state that the dispatcher shares with the status reports.
#include "platform/posix/service_session.h"

#include <mutex>
#include <signal.h>

namespace {

struct Session {
    bool active;
    NotifyAddress address;
    pthread_t dispatcher;
    ServiceControlRoutine routine;
    bool stopAccepted;
    bool stopHeld;
    bool mainEnded;
};

std::mutex g_sessionLock;
Session g_session = {};

// The dispatcher waits for SIGTERM alone; the same signal wakes it for the session's news.
void WakeDispatcher() {
    pthread_kill(g_session.dispatcher, SIGTERM);
}

}  // namespace

void BeginServiceSession(const NotifyAddress& address, pthread_t dispatcher) {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    g_session = Session{};
    g_session.active = true;
    g_session.address = address;
    g_session.dispatcher = dispatcher;
}

void EndServiceSession() {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    g_session = Session{};
}

bool SessionNotifyAddress(NotifyAddress* address) {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    if (!g_session.active) return false;
    *address = g_session.address;
    return true;
}

bool SetSessionControlRoutine(ServiceControlRoutine routine) {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    if (!g_session.active) return false;
    g_session.routine = routine;
    return true;
}

ServiceControlRoutine TakeStopControl() {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    if (g_session.routine && g_session.stopAccepted) return g_session.routine;
    g_session.stopHeld = true;
    return nullptr;
}

// A stopped service takes no more controls, whatever it last said it accepts.
void NoteStatusSent(const ServiceStatus& status) {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    if (!g_session.active) return;
    g_session.stopAccepted =
        (status.controlsAccepted & kServiceAcceptStop) != 0 && status.currentState != kServiceStopped;
    if (g_session.stopAccepted && g_session.stopHeld) {
        g_session.stopHeld = false;
        WakeDispatcher();
    }
}

void NoteServiceMainEnded() {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    g_session.mainEnded = true;
    WakeDispatcher();
}

bool ServiceMainEnded() {
    std::lock_guard<std::mutex> hold(g_sessionLock);
    return g_session.mainEnded;
}

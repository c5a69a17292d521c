// May include: <signal.h>, <pthread.h>. Console stop events from Ctrl+C (SIGINT) and
// Ctrl+\ (SIGQUIT, standing in for Ctrl+Break).
//
// The routine prints, so it must not run in signal context: the two signals are
// blocked in the calling thread, and so in every thread it starts afterwards, and a
// thread of our own takes them with sigwait() and calls the routine, as Windows'
// console thread does. When that thread cannot be created, a plain handler of the two
// signals calls the stop-only routine instead. SIGPIPE is ignored, so that output to
// a closed pipe fails (EPIPE) as it does on Windows; children still start with every
// signal at its default. Every other signal keeps its default, but for SIGPIPE, SIGXFSZ
// and SIGIO, ignored before main for every word: a write to a pipe whose reader has gone
// or past the file-size limit then fails (EPIPE, EFBIG) instead of ending the process,
// and the break of the read lease that tells a file's writers (an open for writing
// while it is held) is not reported at all, where its default action ends the process.
#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <signal.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

namespace {

std::atomic<ConsoleStopRoutine> g_routine{nullptr};
std::atomic<void (*)()> g_stopOnly{nullptr};
std::atomic<bool> g_threadStarted{false};

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGQUIT);
    return signals;
}

uint32_t EventOf(int signalNumber) {
    return signalNumber == SIGINT ? kConsoleCtrlC : kConsoleCtrlBreak;
}

// An event the routine leaves unhandled gets the signal's default action, as Windows
// then ends the process.
void DefaultAction(int signalNumber) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signalNumber, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signalNumber);
}

void* WaitForStopSignals(void*) {
    sigset_t signals = StopSignals();
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&signals, &signalNumber) != 0) continue;
        ConsoleStopRoutine routine = g_routine.load();
        if (!routine || !routine(EventOf(signalNumber))) DefaultAction(signalNumber);
    }
    return nullptr;
}

// 0 once the thread runs, else the error that kept it from starting.
int StartSignalThread() {
    sigset_t signals = StopSignals();
    int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, nullptr, WaitForStopSignals, nullptr);
    if (error != 0) {
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        return error;
    }
    pthread_detach(thread);
    return 0;
}

void CallStopOnly(int) {
    int savedErrno = errno;
    void (*stopOnly)() = g_stopOnly.load();
    if (stopOnly) stopOnly();
    errno = savedErrno;
}

void InstallStopOnlyHandler() {
    struct sigaction action = {};
    action.sa_handler = CallStopOnly;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
}

void IgnoreBrokenPipes() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
}

bool IgnoreFileSignals() {
    IgnoreBrokenPipes();
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &action, nullptr);
    sigaction(SIGIO, &action, nullptr);
    return true;
}

// This file is linked wherever the platform is, so this runs before main in every program.
const bool g_fileSignalsIgnored = IgnoreFileSignals();

}  // namespace

bool PosixConsoleEvents::InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)(), uint32_t* error) {
    g_routine.store(routine);
    g_stopOnly.store(stopOnly);
    IgnoreBrokenPipes();
    if (g_threadStarted.load()) return true;
    int started = StartSignalThread();
    if (started != 0) {
        SetError(error, static_cast<uint32_t>(started));
        if (stopOnly) InstallStopOnlyHandler();
        return false;
    }
    g_threadStarted.store(true);
    return true;
}

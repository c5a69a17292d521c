// May include: the POSIX platform classes only. The system's own instance of each interface.
#include "platform/posix/posix_platform.h"

namespace {
// Hands out the process-wide platform objects. Each accessor names its class to Instance, which
// keeps one static object per class, builds it on the first call and returns that same object
// afterwards; C++ makes this first construction safe between threads.
template <typename Implementation>
Implementation& Instance() {
    static Implementation instance;
    return instance;
}
}  // namespace

FileSystem& SystemFileSystem() {
    return Instance<PosixFileSystem>();
}

ProcessStarter& SystemProcessStarter() {
    return Instance<PosixProcessStarter>();
}

Clock& SystemClock() {
    return Instance<PosixClock>();
}

Waiter& SystemWaiter() {
    return Instance<PosixWaiter>();
}

ErrorTexts& SystemErrorTexts() {
    return Instance<PosixErrorTexts>();
}

ServiceHost& SystemServiceHost() {
    return Instance<PosixServiceHost>();
}

// The default constructor argument applies here, so the machine's own state decides about systemd.
ServiceRegistry& SystemServiceRegistry() {
    return Instance<PosixServiceRegistry>();
}

EventLog& SystemEventLog() {
    return Instance<PosixEventLog>();
}

ConsoleEvents& SystemConsoleEvents() {
    return Instance<PosixConsoleEvents>();
}

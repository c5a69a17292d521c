// May include: the Win32 platform classes only. The system's own instance of each interface.
#include "platform/win32/win32_platform.h"

namespace {
// Each Implementation type has a static of its own, built at the first call for that type and
// returned again by later ones. If threads race to that first call, the language lets one
// construct it while the others wait.
template <typename Implementation>
Implementation& Instance() {
    static Implementation instance;
    return instance;
}
}  // namespace

FileSystem& SystemFileSystem() {
    return Instance<Win32FileSystem>();
}

ProcessStarter& SystemProcessStarter() {
    return Instance<Win32ProcessStarter>();
}

Clock& SystemClock() {
    return Instance<Win32Clock>();
}

Waiter& SystemWaiter() {
    return Instance<Win32Waiter>();
}

ErrorTexts& SystemErrorTexts() {
    return Instance<Win32ErrorTexts>();
}

ServiceHost& SystemServiceHost() {
    return Instance<Win32ServiceHost>();
}

ServiceRegistry& SystemServiceRegistry() {
    return Instance<Win32ServiceRegistry>();
}

EventLog& SystemEventLog() {
    return Instance<Win32EventLog>();
}

ConsoleEvents& SystemConsoleEvents() {
    return Instance<Win32ConsoleEvents>();
}

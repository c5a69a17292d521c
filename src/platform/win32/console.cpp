// May include: <windows.h>. Console stop events: Ctrl+C and Ctrl+Break reach the
// routine on the thread Windows creates for each event.
#include <atomic>
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

std::atomic<ConsoleStopRoutine> g_routine{nullptr};
std::atomic<bool> g_installed{false};

// Close, logoff and shutdown return FALSE: the next handler, finally the system's, takes them.
BOOL WINAPI ConsoleEventTrampoline(DWORD type) {
    ConsoleStopRoutine routine = g_routine.load();
    if (!routine) return FALSE;
    switch (type) {
        case CTRL_C_EVENT:
            return routine(kConsoleCtrlC) ? TRUE : FALSE;
        case CTRL_BREAK_EVENT:
            return routine(kConsoleCtrlBreak) ? TRUE : FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

// Windows calls the handler on a thread of its own, so the stop-only routine is never needed.
bool Win32ConsoleEvents::InstallConsoleHandler(ConsoleStopRoutine routine, void (*)(), uint32_t* error) {
    g_routine.store(routine);
    if (g_installed.load()) return true;
    if (!SetConsoleCtrlHandler(ConsoleEventTrampoline, TRUE)) {
        SetError(error, GetLastError());
        return false;
    }
    g_installed.store(true);
    return true;
}

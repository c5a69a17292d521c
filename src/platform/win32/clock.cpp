// May include: <windows.h>, <ctime>. Calendar time, GetTickCount64, which never steps
// and counts sleep, and whole-second sleeps that a stop request ends at once: a sleep
// is a wait on a manual-reset event, which InterruptSleeps sets (it stays set, so later
// sleeps return at once too) and ResumeSleeps resets.
#include <cstdint>
#include <ctime>
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace {

constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr uint64_t kLongestWait = 24 * 3600 * kMillisecondsPerSecond;  // well below INFINITE

// Made before main, so that every thread finds it ready.
const HANDLE g_wakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);

}  // namespace

void* SleepWakeEvent() {
    return g_wakeEvent;
}

int64_t Win32Clock::Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void Win32Clock::SleepSeconds(uint32_t seconds) {
    uint64_t remaining = seconds * kMillisecondsPerSecond;
    while (remaining > 0) {
        DWORD wait = static_cast<DWORD>(remaining < kLongestWait ? remaining : kLongestWait);
        DWORD result = g_wakeEvent ? WaitForSingleObject(g_wakeEvent, wait) : WAIT_FAILED;
        if (result == WAIT_OBJECT_0) return;
        if (result == WAIT_FAILED) Sleep(wait);  // no event to wait on: a plain sleep
        remaining -= wait;
    }
}

void Win32Clock::InterruptSleeps() {
    if (g_wakeEvent) SetEvent(g_wakeEvent);
}

void Win32Clock::ResumeSleeps() {
    if (g_wakeEvent) ResetEvent(g_wakeEvent);
}

int64_t Win32Clock::SteadyMilliseconds() {
    return static_cast<int64_t>(GetTickCount64());
}

// May include: <windows.h>, <ctime>. Calendar time and whole-second sleeps.
#include <ctime>
#include <windows.h>

#include "platform/win32/win32_platform.h"

int64_t Win32Platform::Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void Win32Platform::SleepSeconds(uint32_t seconds) {
    Sleep(seconds * 1000);
}

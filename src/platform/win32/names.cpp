// May include: <windows.h>. The computer's NetBIOS name.
#include <windows.h>

#include "platform/win32/win32_platform.h"

bool Win32Platform::ComputerName(char* buffer, int size) {
    DWORD length = static_cast<DWORD>(size);
    return GetComputerNameA(buffer, &length) != 0;
}

// May include: <windows.h>. The computer's NetBIOS name.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

bool Win32FileSystem::ComputerName(char* buffer, int size, uint32_t* error) {
    DWORD length = static_cast<DWORD>(size);
    if (GetComputerNameA(buffer, &length)) return true;
    SetError(error, GetLastError());
    return false;
}

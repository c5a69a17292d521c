// May include: <windows.h>. Last-error codes and the system's message texts.
#include <windows.h>

#include "platform/win32/win32_platform.h"

uint32_t Win32Platform::LastError() {
    return GetLastError();
}

void Win32Platform::SetLastErrorCode(uint32_t code) {
    SetLastError(code);
}

bool Win32Platform::ErrorText(uint32_t code, char* buffer, int size) {
    if (size <= 0) return false;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  LANG_USER_DEFAULT, buffer, static_cast<DWORD>(size), nullptr);
    if (length == 0) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

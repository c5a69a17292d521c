// May include: <windows.h>. The system's message texts of error codes.
#include <windows.h>

#include "platform/win32/win32_platform.h"

bool Win32ErrorTexts::ErrorText(uint32_t code, char* buffer, int size) {
    if (size <= 0) return false;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  LANG_USER_DEFAULT, buffer, static_cast<DWORD>(size), nullptr);
    if (length == 0) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

// May include: <windows.h>. The executable's path, taken in wide characters.
#include <windows.h>

#include "platform/win32/wide_executable_path.h"

namespace {
// The longest path the system hands out, in wide characters.
constexpr DWORD kWidePathSize = 32768;
}  // namespace

// Best fit would turn a directory "w \u03a9" into "w O", another directory:
// the path is refused instead. A UTF-8 code page holds every character.
bool WidePathToAnsi(const wchar_t* wide, char* buffer, int size) {
    const UINT codePage = GetACP();
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, buffer, size, nullptr,
                                     utf8 ? nullptr : &usedDefault);
    if (length == 0) return false;  // the system's own code: the buffer was too small
    if (usedDefault) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    return true;
}

bool WideExecutablePath(char* buffer, int size) {
    if (size <= 0) return false;
    static wchar_t wide[kWidePathSize];
    DWORD length = GetModuleFileNameW(nullptr, wide, kWidePathSize);
    if (length == 0) return false;
    if (length >= kWidePathSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return WidePathToAnsi(wide, buffer, size);
}

// May include: <windows.h>. The executable's path, taken in wide characters.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/wide_executable_path.h"

namespace {

// The longest path the system hands out, in wide characters.
constexpr DWORD kWidePathSize = 32768;

bool Fail(uint32_t* error, uint32_t code) {
    SetError(error, code);
    return false;
}

// Best fit would turn a directory "w \u03a9" into "w O", another directory:
// the path is refused instead. A UTF-8 code page holds every character.
bool WidePathToAnsi(const wchar_t* wide, char* buffer, int size, uint32_t* error) {
    const UINT codePage = GetACP();
    const bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, buffer, size, nullptr,
                                     utf8 ? nullptr : &usedDefault);
    if (length == 0) return Fail(error, GetLastError());
    if (usedDefault) return Fail(error, ERROR_NO_UNICODE_TRANSLATION);
    return true;
}

}  // namespace

bool WideExecutablePath(char* buffer, int size, uint32_t* error) {
    if (size <= 0) return Fail(error, ERROR_INSUFFICIENT_BUFFER);
    static wchar_t wide[kWidePathSize];
    DWORD length = GetModuleFileNameW(nullptr, wide, kWidePathSize);
    if (length == 0) return Fail(error, GetLastError());
    if (length >= kWidePathSize) return Fail(error, ERROR_INSUFFICIENT_BUFFER);
    return WidePathToAnsi(wide, buffer, size, error);
}

// May include: <windows.h>. A lock held through a handle of its file opened with
// no sharing: the system closes the handle with the process, however it ends, and
// the file goes with it. The handle is not inheritable, so a command the process
// starts never holds it.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

LockOutcome Win32FileSystem::TakeLock(const char* path, LockHandle* lock, uint32_t* error) {
    *lock = kNoLock;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        *lock = reinterpret_cast<LockHandle>(file);
        return LockOutcome::kTaken;
    }
    DWORD code = GetLastError();
    SetError(error, code);
    return code == ERROR_SHARING_VIOLATION ? LockOutcome::kHeld : LockOutcome::kFailed;
}

void Win32FileSystem::ReleaseLock(LockHandle lock) {
    if (lock != kNoLock) CloseHandle(reinterpret_cast<HANDLE>(lock));
}

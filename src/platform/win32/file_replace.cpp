// May include: <windows.h>. A file replaced whole: written beside its place,
// flushed, then moved over it in one step.
#include <cstdio>
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

namespace {

constexpr int kTemporaryPathSize = MAX_PATH + 8;
constexpr DWORD kLargestWrite = 1u << 30;

DWORD WriteAll(HANDLE file, const char* bytes, size_t size) {
    while (size > 0) {
        DWORD chunk = size < kLargestWrite ? static_cast<DWORD>(size) : kLargestWrite;
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr)) return GetLastError();
        bytes += written;
        size -= written;
    }
    return ERROR_SUCCESS;
}

// A leftover of an earlier failure is deleted first, so that the new file takes
// the directory's inherited access rather than keeping the old one's.
DWORD WriteTemporary(const char* temporary, const char* bytes, size_t size) {
    if (!DeleteFileA(temporary)) {
        DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) return code;
    }
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD code = WriteAll(file, bytes, size);
    if (code == ERROR_SUCCESS && !FlushFileBuffers(file)) code = GetLastError();
    if (!CloseHandle(file) && code == ERROR_SUCCESS) code = GetLastError();
    return code;
}

// A rename over a file that another process holds open without delete sharing is
// refused as access denied, as one that the access list refuses is. Opened for
// deletion, sharing everything, the held file answers with a sharing violation.
DWORD RenameRefusal(const char* path, DWORD code) {
    if (code != ERROR_ACCESS_DENIED) return code;
    HANDLE target = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
        CloseHandle(target);
        return code;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? static_cast<DWORD>(ERROR_SHARING_VIOLATION) : code;
}

}  // namespace

bool Win32FileSystem::ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) {
    char temporary[kTemporaryPathSize];
    int length = std::snprintf(temporary, sizeof temporary, "%s%s", path, kReplaceTemporarySuffix);
    bool fits = length > 0 && length < kTemporaryPathSize;
    DWORD code = fits ? WriteTemporary(temporary, bytes, size) : static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE);
    if (code == ERROR_SUCCESS && !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = RenameRefusal(path, GetLastError());
    }
    if (code == ERROR_SUCCESS) return true;
    if (fits) DeleteFileA(temporary);
    SetError(error, code);
    return false;
}

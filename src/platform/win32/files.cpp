// May include: <windows.h>, <io.h>, <fcntl.h>, <cstdio>. The executable's path,
// directory entries, file stamps and the opening of a file for reading.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/wide_executable_path.h"
#include "platform/win32/win32_platform.h"

namespace {
uint64_t Combine(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
}  // namespace

bool Win32Platform::ExecutablePath(char* buffer, int size) {
    return WideExecutablePath(buffer, size);
}

bool Win32Platform::DirectoryEntryName(const char* path, char* name, int size) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    if (static_cast<int>(std::strlen(entry.cFileName)) >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::strcpy(name, entry.cFileName);
    return true;
}

bool Win32Platform::ReadFileTimes(const char* path, FileTimes* times) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME creation, access, write;
    LARGE_INTEGER size = {};
    BOOL read = GetFileTime(file, &creation, &access, &write) && GetFileSizeEx(file, &size);
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) {
        SetLastError(error);
        return false;
    }
    times->creation = Combine(creation);
    times->lastAccess = Combine(access);
    times->lastWrite = Combine(write);
    times->size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

FILE* Win32Platform::OpenLogFile(const char* path) {
    return std::fopen(path, "a");
}

namespace {
// The handle as a stream of the C library, which then owns it; null, with the
// handle closed, when the library has no room for another stream.
FILE* StreamOf(HANDLE handle) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return file;
}
}  // namespace

// Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open (access denied);
// pipes and character devices open, but are refused by their type.
FILE* Win32Platform::OpenReadFile(const char* path) {
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return StreamOf(handle);
}

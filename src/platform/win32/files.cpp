// May include: <windows.h>, <io.h>, <fcntl.h>, <cstdio>. The executable's path,
// directory entries, file stamps and the opening of a file for reading.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/wide_executable_path.h"
#include "platform/win32/win32_platform.h"

namespace {
uint64_t Combine(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// false, with the calling thread's last error as the code.
bool FailWithLastError(uint32_t* error) {
    SetError(error, GetLastError());
    return false;
}
}  // namespace

bool Win32FileSystem::ExecutablePath(char* buffer, int size, uint32_t* error) {
    return WideExecutablePath(buffer, size, error);
}

bool Win32FileSystem::DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) return FailWithLastError(error);
    FindClose(search);
    if (static_cast<int>(std::strlen(entry.cFileName)) >= size) {
        SetError(error, ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::strcpy(name, entry.cFileName);
    return true;
}

bool Win32FileSystem::ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FailWithLastError(error);
    FILETIME creation, access, write;
    LARGE_INTEGER size = {};
    BOOL read = GetFileTime(file, &creation, &access, &write) && GetFileSizeEx(file, &size);
    DWORD failure = GetLastError();
    CloseHandle(file);
    if (!read) {
        SetError(error, failure);
        return false;
    }
    times->creation = Combine(creation);
    times->lastAccess = Combine(access);
    times->lastWrite = Combine(write);
    times->size = static_cast<uint64_t>(size.QuadPart);
    return true;
}

// The attributes the file system keeps for the path, read without a handle: the
// same three times and size as GetFileTime and GetFileSizeEx give on an open one.
bool Win32FileSystem::ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return FailWithLastError(error);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetError(error, ERROR_ACCESS_DENIED);  // as the open of a directory fails
        return false;
    }
    times->creation = Combine(data.ftCreationTime);
    times->lastAccess = Combine(data.ftLastAccessTime);
    times->lastWrite = Combine(data.ftLastWriteTime);
    times->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

FILE* Win32FileSystem::OpenLogFile(const char* path, uint32_t* error) {
    FILE* file = std::fopen(path, "a");
    if (!file) SetError(error, GetLastError());
    return file;
}

namespace {
// The handle as a stream of the C library, which then owns it; null, with the
// handle closed, when the library has no room for another stream.
FILE* StreamOf(HANDLE handle, uint32_t* error) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        SetError(error, ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);
        SetError(error, ERROR_TOO_MANY_OPEN_FILES);
    }
    return file;
}
}  // namespace

// Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open (access denied);
// pipes and character devices open, but are refused by their type.
FILE* Win32FileSystem::OpenReadFile(const char* path, uint32_t* error) {
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithLastError(error);
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        SetError(error, ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return StreamOf(handle, error);
}

// May include: <windows.h>. A scratch file in the system's directory for temporary files.
#include <cstdio>
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

// The runtime's own tmpfile() writes into the root of the current drive, which
// most accounts may not; the directory for temporary files is the user's.
FILE* Win32FileSystem::OpenScratchStream(uint32_t* error) {
    char directory[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) {
        SetError(error, length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    char path[MAX_PATH];
    if (GetTempFileNameA(directory, "mrv", 0, path) == 0) {
        SetError(error, GetLastError());
        return nullptr;
    }
    // "D": the file goes when the stream closes.
    FILE* stream = std::fopen(path, "w+bD");
    if (!stream) {
        SetError(error, GetLastError());
        DeleteFileA(path);
    }
    return stream;
}

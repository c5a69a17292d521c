// May include: <windows.h>. A file's age from the later of its last-write and creation
// times, and its writers told by an open that shares reading only: while a writer has
// the file open, it fails with a sharing violation. The open is closed at once, since
// a writer meets the same violation meanwhile.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;  // file times count 100 ns ticks

int64_t Ticks(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

bool Win32FileSystem::MillisecondsSinceChange(const char* path, int64_t* milliseconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    int64_t changed = Ticks(data.ftLastWriteTime);
    if (Ticks(data.ftCreationTime) > changed) changed = Ticks(data.ftCreationTime);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t age = (Ticks(now) - changed) / kTicksPerMillisecond;
    *milliseconds = age > 0 ? age : 0;
    return true;
}

WriterState Win32FileSystem::WriterOf(const char* path) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? WriterState::kHeld : WriterState::kUnknown;
    }
    CloseHandle(file);
    return WriterState::kNone;
}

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

// Milliseconds since the later of the two times (ticks); 0 for one in the future.
int64_t AgeSince(int64_t lastWrite, int64_t creation) {
    int64_t changed = creation > lastWrite ? creation : lastWrite;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t age = (Ticks(now) - changed) / kTicksPerMillisecond;
    return age > 0 ? age : 0;
}

}  // namespace

bool Win32FileSystem::MillisecondsSinceChange(const char* path, int64_t* milliseconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    *milliseconds = AgeSince(Ticks(data.ftLastWriteTime), Ticks(data.ftCreationTime));
    return true;
}

// The age from the stamps' own times. The writer is asked apart, only when the rule
// needs it: its open, which shares reading only, would refuse a writer meanwhile.
bool Win32FileSystem::LookAtFile(const char* path, FileLook* look, uint32_t* error) {
    if (!ReadFileTimes(path, &look->times, error)) return false;
    look->aged = true;
    look->millisecondsSinceChange = AgeSince(static_cast<int64_t>(look->times.lastWrite),
                                             static_cast<int64_t>(look->times.creation));
    look->writerTold = false;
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

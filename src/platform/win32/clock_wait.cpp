// May include: <windows.h>, <cstring>. GetTickCount64, which never steps and counts
// sleep, and a wait on the sleeps' stop event and a ReadDirectoryChangesW on the
// watched file's directory, which names each changed file, so that writes of the log
// and other files there end no wait. A wait's timeout need not count sleep: the
// remaining time is read from the clock again at every wake.
#include <cstring>
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace {

constexpr int64_t kLongestWait = 60 * 1000;
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                  FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;

// The one watch of the system's clock: used by the worker's thread only.
struct Watch {
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE changed = nullptr;
    OVERLAPPED overlapped = {};
    alignas(DWORD) char buffer[8192];
    WCHAR fileName[MAX_PATH] = {};
};
Watch g_watch;

bool Arm() {
    g_watch.overlapped = OVERLAPPED{};
    g_watch.overlapped.hEvent = g_watch.changed;
    ResetEvent(g_watch.changed);
    return ReadDirectoryChangesW(g_watch.directory, g_watch.buffer, sizeof g_watch.buffer, FALSE, kWatchedChanges,
                                 nullptr, &g_watch.overlapped, nullptr) != 0;
}

// True when the completed read names the file (or the system lost changes).
bool CompletedReadNamesTheFile() {
    DWORD bytes = 0;
    if (!GetOverlappedResult(g_watch.directory, &g_watch.overlapped, &bytes, FALSE)) return true;
    if (bytes == 0) return true;  // the system's buffer overflowed: changes were lost
    for (DWORD at = 0;;) {
        const FILE_NOTIFY_INFORMATION* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(g_watch.buffer + at);
        int length = static_cast<int>(entry->FileNameLength / sizeof(WCHAR));
        if (CompareStringOrdinal(entry->FileName, length, g_watch.fileName, -1, TRUE) == CSTR_EQUAL) return true;
        if (entry->NextEntryOffset == 0) return false;
        at += entry->NextEntryOffset;
    }
}

// The directory of path, its separator kept ("C:\" stays a root); false without one.
bool DirectoryOf(const char* path, char* directory, size_t size, const char** name) {
    const char* slash = std::strrchr(path, '\\');
    const char* forward = std::strrchr(path, '/');
    if (forward && (!slash || forward > slash)) slash = forward;
    if (!slash) return false;
    size_t length = static_cast<size_t>(slash - path) + 1;
    if (length >= size) return false;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    *name = slash + 1;
    return true;
}

}  // namespace

int64_t Win32Clock::SteadyMilliseconds() {
    return static_cast<int64_t>(GetTickCount64());
}

bool Win32Clock::WatchFile(const char* path) {
    StopWatching();
    char directory[MAX_PATH];
    const char* name = nullptr;
    if (!DirectoryOf(path, directory, sizeof directory, &name)) return false;
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, g_watch.fileName, MAX_PATH) == 0) return false;
    g_watch.directory = CreateFileA(directory, FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (g_watch.directory == INVALID_HANDLE_VALUE) return false;
    g_watch.changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!g_watch.changed || !Arm()) {
        StopWatching();
        return false;
    }
    return true;
}

void Win32Clock::StopWatching() {
    if (g_watch.directory != INVALID_HANDLE_VALUE) {
        CancelIo(g_watch.directory);
        DWORD ignored = 0;
        GetOverlappedResult(g_watch.directory, &g_watch.overlapped, &ignored, TRUE);
        CloseHandle(g_watch.directory);
    }
    if (g_watch.changed) CloseHandle(g_watch.changed);
    g_watch.directory = INVALID_HANDLE_VALUE;
    g_watch.changed = nullptr;
}

WakeReason Win32Clock::Wait(int64_t milliseconds) {
    HANDLE stop = static_cast<HANDLE>(SleepWakeEvent());
    const int64_t start = SteadyMilliseconds();
    for (;;) {
        if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return WakeReason::kStopped;
        int64_t remaining = milliseconds - (SteadyMilliseconds() - start);
        if (remaining <= 0) return WakeReason::kTimeUp;
        HANDLE handles[2] = {stop, g_watch.changed};
        DWORD count = g_watch.changed ? 2 : 1;
        DWORD timeout = static_cast<DWORD>(remaining < kLongestWait ? remaining : kLongestWait);
        DWORD result = stop ? WaitForMultipleObjects(count, handles, FALSE, timeout) : WAIT_FAILED;
        if (result == WAIT_FAILED) Sleep(timeout);  // nothing to wait on: a plain sleep
        if (result != WAIT_OBJECT_0 + 1) continue;
        bool named = CompletedReadNamesTheFile();
        if (!Arm()) StopWatching();  // the directory went: the fallback wake finds changes
        if (named) return WakeReason::kFileChanged;
    }
}

// May include: <windows.h>, <cstring>. The worker's wait on the sleeps' stop event, the
// event of followed processes' ends (process_ends.cpp) and a ReadDirectoryChangesW on
// the watched file's directory, which names each changed file, so that writes of the
// log and other files there end no wait. A wait's timeout need not count sleep: the
// remaining time is read from the system's clock (GetTickCount64) again at every wake.
//
// The watch follows the file's path: a directory's handle follows the directory when
// it is moved, and a deleted one ends its reads with an error. A second read, on the
// parent, names the directories renamed, made or deleted there; when one of them is
// the watched directory, or the directory's read fails, the directory at the path is
// watched instead, as soon as there is one (looked for again at every round of a wait
// while there is none).
#include <cstring>
#include <windows.h>

#include "platform/win32/process_ends.h"
#include "platform/win32/win32_platform.h"

namespace {

constexpr int64_t kLongestWait = 60 * 1000;
constexpr DWORD kFileChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                               FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;
// In the parent, directories' names only: writes of files there wake nothing.
constexpr DWORD kDirectoryNameChanges = FILE_NOTIFY_CHANGE_DIR_NAME;

// One ReadDirectoryChangesW on a directory, for the entries of one name in it.
struct DirectoryWatch {
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE changed = nullptr;
    OVERLAPPED overlapped = {};
    alignas(DWORD) char buffer[8192];
    WCHAR name[MAX_PATH] = {};
    DWORD changes = 0;
};

// The one watch of the system's waiter: used by the worker's thread only. While it
// follows a path, the file's read is closed while there is no directory at the path;
// the parent's while there is none to watch.
struct FileWatch {
    bool following = false;
    char directory[MAX_PATH] = {};  // its separator kept
    char parent[MAX_PATH] = {};     // empty: the directory has no parent to watch
    DirectoryWatch file;            // in the directory, for the file's name
    DirectoryWatch place;           // in the parent, for the directory's name
};
FileWatch g_watch;

bool IsOpen(const DirectoryWatch& watch) {
    return watch.directory != INVALID_HANDLE_VALUE;
}

bool Arm(DirectoryWatch* watch) {
    watch->overlapped = OVERLAPPED{};
    watch->overlapped.hEvent = watch->changed;
    ResetEvent(watch->changed);
    return ReadDirectoryChangesW(watch->directory, watch->buffer, sizeof watch->buffer, FALSE, watch->changes,
                                 nullptr, &watch->overlapped, nullptr) != 0;
}

void Close(DirectoryWatch* watch) {
    if (IsOpen(*watch)) {
        CancelIo(watch->directory);
        DWORD ignored = 0;
        GetOverlappedResult(watch->directory, &watch->overlapped, &ignored, TRUE);
        CloseHandle(watch->directory);
    }
    if (watch->changed) CloseHandle(watch->changed);
    watch->directory = INVALID_HANDLE_VALUE;
    watch->changed = nullptr;
}

// Opens the directory at path and starts its first read; false, closed, when either fails.
bool Open(DirectoryWatch* watch, const char* path) {
    Close(watch);
    watch->directory = CreateFileA(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (!IsOpen(*watch)) return false;
    watch->changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!watch->changed || !Arm(watch)) {
        Close(watch);
        return false;
    }
    return true;
}

enum class ReadResult {
    kOthers,  // names other entries only
    kNamed,   // names the entry (or the system lost changes)
    kFailed,  // the read failed: the directory was deleted, or its handle can tell no more
};

ReadResult Completed(DirectoryWatch* watch) {
    DWORD bytes = 0;
    // The system's buffer overflowed (said either way): changes were lost.
    if (!GetOverlappedResult(watch->directory, &watch->overlapped, &bytes, FALSE)) {
        return GetLastError() == ERROR_NOTIFY_ENUM_DIR ? ReadResult::kNamed : ReadResult::kFailed;
    }
    if (bytes == 0) return ReadResult::kNamed;
    for (DWORD at = 0;;) {
        const FILE_NOTIFY_INFORMATION* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch->buffer + at);
        int length = static_cast<int>(entry->FileNameLength / sizeof(WCHAR));
        if (CompareStringOrdinal(entry->FileName, length, watch->name, -1, TRUE) == CSTR_EQUAL) {
            return ReadResult::kNamed;
        }
        if (entry->NextEntryOffset == 0) return ReadResult::kOthers;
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

bool WideName(const char* name, WCHAR* wide) {
    return MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH) != 0;
}

// The directory's parent and its name there; none for a root.
void FindParent() {
    g_watch.parent[0] = '\0';
    char directory[MAX_PATH];
    std::strcpy(directory, g_watch.directory);
    directory[std::strlen(directory) - 1] = '\0';  // its separator
    const char* name = nullptr;
    if (!DirectoryOf(directory, g_watch.parent, sizeof g_watch.parent, &name) || !WideName(name, g_watch.place.name)) {
        g_watch.parent[0] = '\0';
    }
}

// Watches the directory at the path, and its parent; true when the directory is
// watched. Without the parent's read, a deletion still ends the directory's.
bool WatchDirectoryAtPath() {
    if (!Open(&g_watch.file, g_watch.directory)) return false;
    if (g_watch.parent[0] != '\0') Open(&g_watch.place, g_watch.parent);
    return true;
}

bool DirectoryMissing() {
    return g_watch.following && !IsOpen(g_watch.file);
}

// True when the file's read names the file, lost changes or failed: after a failure
// the directory at the path is watched instead (the handle closed first, so that a
// deletion can end), and the file at the path may be another one.
bool FileReadNamesTheFile() {
    ReadResult read = Completed(&g_watch.file);
    if (read != ReadResult::kFailed && Arm(&g_watch.file)) return read == ReadResult::kNamed;
    Close(&g_watch.file);
    WatchDirectoryAtPath();
    return true;
}

// True when the parent's read names the directory: the directory at the path is
// watched instead. A failed read ends the parent's watch; the directory's goes on.
bool ParentReadNamesTheDirectory() {
    ReadResult read = Completed(&g_watch.place);
    if (read == ReadResult::kFailed || !Arm(&g_watch.place)) {
        Close(&g_watch.place);
        return false;
    }
    if (read == ReadResult::kOthers) return false;
    WatchDirectoryAtPath();
    return true;
}

DWORD WaitTimeout(int64_t remaining) {
    int64_t longest = DirectoryMissing() ? kWatchLookAgainMilliseconds : kLongestWait;
    return static_cast<DWORD>(remaining < longest ? remaining : longest);
}

}  // namespace

bool Win32Waiter::WatchFile(const char* path) {
    StopWatching();
    const char* name = nullptr;
    if (!DirectoryOf(path, g_watch.directory, sizeof g_watch.directory, &name)) return false;
    if (!WideName(name, g_watch.file.name)) return false;
    g_watch.file.changes = kFileChanges;
    g_watch.place.changes = kDirectoryNameChanges;
    FindParent();
    if (!WatchDirectoryAtPath()) return false;
    g_watch.following = true;
    return true;
}

void Win32Waiter::StopWatching() {
    Close(&g_watch.file);
    Close(&g_watch.place);
    g_watch.following = false;
}

WakeReason Win32Waiter::Wait(int64_t milliseconds) {
    HANDLE stop = static_cast<HANDLE>(SleepWakeEvent());
    Clock& clock = SystemClock();
    const int64_t start = clock.SteadyMilliseconds();
    for (;;) {
        if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return WakeReason::kStopped;
        if (ProcessEndsWaiting()) return WakeReason::kProcessEnded;
        int64_t remaining = milliseconds - (clock.SteadyMilliseconds() - start);
        if (remaining <= 0) return WakeReason::kTimeUp;
        // A directory made at the path again: the file there is new to the worker.
        if (DirectoryMissing() && WatchDirectoryAtPath()) return WakeReason::kFileChanged;
        HANDLE handles[4] = {stop};
        DWORD count = 1;
        // The stop and an end waiting are seen at the top of the round.
        const DWORD seenAtTheTop = ProcessEndEvent() ? 2 : 1;
        if (ProcessEndEvent()) handles[count++] = static_cast<HANDLE>(ProcessEndEvent());
        if (IsOpen(g_watch.file)) handles[count++] = g_watch.file.changed;
        if (IsOpen(g_watch.place)) handles[count++] = g_watch.place.changed;
        DWORD timeout = WaitTimeout(remaining);
        DWORD result = stop ? WaitForMultipleObjects(count, handles, FALSE, timeout) : WAIT_FAILED;
        if (result == WAIT_FAILED) Sleep(timeout);  // nothing to wait on: a plain sleep
        // The full time asked has passed: time up, as on Linux, whatever came at its end.
        if (result == WAIT_TIMEOUT && timeout == remaining) return WakeReason::kTimeUp;
        DWORD woken = result - WAIT_OBJECT_0;
        if (woken < seenAtTheTop || woken >= count) continue;
        bool changed = handles[woken] == g_watch.file.changed ? FileReadNamesTheFile() : ParentReadNamesTheDirectory();
        if (changed) return WakeReason::kFileChanged;
    }
}

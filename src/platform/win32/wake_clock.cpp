// May include: <windows.h>. GetTickCount64, which never steps and counts sleep, and a
// wait on a stop event and a ReadDirectoryChangesW on the watched file's directory
// that names each changed file, so that writes of the log and other files there end
// no wait. A wait's timeout need not count sleep: the remaining time is read from the
// clock again at every wake.
#include <cstring>
#include <windows.h>

#include "platform/wake_clock.h"

namespace {

constexpr int64_t kLongestWait = 60 * 1000;
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                  FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;
constexpr int kPathSize = MAX_PATH;

// Made before main, so that every thread finds it ready.
const HANDLE g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);

class Win32WakeClock : public WakeClock {
public:
    int64_t Milliseconds() override { return static_cast<int64_t>(GetTickCount64()); }
    bool WatchFile(const char* path) override;
    void StopWatching() override;
    WakeReason Wait(int64_t milliseconds) override;
    void InterruptWaits() override {
        if (g_stopEvent) SetEvent(g_stopEvent);
    }
    void ResumeWaits() override {
        if (g_stopEvent) ResetEvent(g_stopEvent);
    }

private:
    bool Arm();
    // True when the completed read names the file (or the system lost changes).
    bool CompletedReadNamesTheFile();

    HANDLE directory_ = INVALID_HANDLE_VALUE;
    HANDLE changed_ = nullptr;
    OVERLAPPED overlapped_ = {};
    alignas(DWORD) char buffer_[8192];
    WCHAR fileName_[kPathSize] = {};
};

bool Win32WakeClock::WatchFile(const char* path) {
    StopWatching();
    const char* slash = std::strrchr(path, '\\');
    const char* forward = std::strrchr(path, '/');
    if (forward && (!slash || forward > slash)) slash = forward;
    if (!slash) return false;
    char directory[kPathSize];
    size_t length = static_cast<size_t>(slash - path) + 1;  // keeps the separator: "C:\" stays a root
    if (length >= sizeof directory) return false;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    if (MultiByteToWideChar(CP_ACP, 0, slash + 1, -1, fileName_, kPathSize) == 0) return false;
    directory_ = CreateFileA(directory, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (directory_ == INVALID_HANDLE_VALUE) return false;
    changed_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!changed_ || !Arm()) {
        StopWatching();
        return false;
    }
    return true;
}

bool Win32WakeClock::Arm() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = changed_;
    ResetEvent(changed_);
    return ReadDirectoryChangesW(directory_, buffer_, sizeof buffer_, FALSE, kWatchedChanges, nullptr, &overlapped_,
                                 nullptr) != 0;
}

void Win32WakeClock::StopWatching() {
    if (directory_ != INVALID_HANDLE_VALUE) {
        CancelIo(directory_);
        DWORD ignored = 0;
        GetOverlappedResult(directory_, &overlapped_, &ignored, TRUE);
        CloseHandle(directory_);
    }
    if (changed_) CloseHandle(changed_);
    directory_ = INVALID_HANDLE_VALUE;
    changed_ = nullptr;
}

bool Win32WakeClock::CompletedReadNamesTheFile() {
    DWORD bytes = 0;
    if (!GetOverlappedResult(directory_, &overlapped_, &bytes, FALSE)) return true;
    if (bytes == 0) return true;  // the system's buffer overflowed: changes were lost
    for (DWORD at = 0;;) {
        const FILE_NOTIFY_INFORMATION* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
        int length = static_cast<int>(entry->FileNameLength / sizeof(WCHAR));
        if (CompareStringOrdinal(entry->FileName, length, fileName_, -1, TRUE) == CSTR_EQUAL) return true;
        if (entry->NextEntryOffset == 0) return false;
        at += entry->NextEntryOffset;
    }
}

WakeReason Win32WakeClock::Wait(int64_t milliseconds) {
    const int64_t start = Milliseconds();
    for (;;) {
        if (g_stopEvent && WaitForSingleObject(g_stopEvent, 0) == WAIT_OBJECT_0) return WakeReason::kStopped;
        int64_t remaining = milliseconds - (Milliseconds() - start);
        if (remaining <= 0) return WakeReason::kTimeUp;
        HANDLE handles[2] = {g_stopEvent, changed_};
        DWORD count = changed_ ? 2 : 1;
        DWORD timeout = static_cast<DWORD>(remaining < kLongestWait ? remaining : kLongestWait);
        DWORD result = g_stopEvent ? WaitForMultipleObjects(count, handles, FALSE, timeout) : WAIT_FAILED;
        if (result == WAIT_FAILED) Sleep(timeout);  // nothing to wait on: a plain sleep
        if (result != WAIT_OBJECT_0 + 1) continue;
        bool named = CompletedReadNamesTheFile();
        if (!Arm()) StopWatching();  // the directory went: the fallback wake finds changes
        if (named) return WakeReason::kFileChanged;
    }
}

}  // namespace

WakeClock& SystemWakeClock() {
    static Win32WakeClock clock;
    return clock;
}

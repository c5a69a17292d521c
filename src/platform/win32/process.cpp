// May include: <windows.h>. Starting commands as independent processes, and
// following them to their ends (process_ends.cpp): nothing ever waits for one here.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/process_ends.h"
#include "platform/win32/win32_platform.h"

namespace {

// What a follower of another run's process may do with it: wait, and read its times and code.
constexpr DWORD kFollowRights = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

// The program is the first blank-delimited part of the command line as the
// system resolves it. The thread's handle closes at once.
bool Create(char* commandLine, HANDLE* process, DWORD* id, uint32_t* error) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created;
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) {
        SetError(error, GetLastError());
        return false;
    }
    CloseHandle(created.hThread);
    *process = created.hProcess;
    *id = created.dwProcessId;
    return true;
}

}  // namespace

// The child is never waited for, so its handle closes at once too.
bool Win32ProcessStarter::StartProcess(char* commandLine, uint32_t* error) {
    HANDLE process;
    DWORD id;
    if (!Create(commandLine, &process, &id, error)) return false;
    CloseHandle(process);
    return true;
}

// The handle that the start gives is kept until the end is taken. A process that
// cannot be followed (the table full) runs all the same.
bool Win32ProcessStarter::StartFollowed(char* commandLine, StartedProcess* started, uint32_t* error) {
    *started = StartedProcess{};
    HANDLE process;
    DWORD id;
    if (!Create(commandLine, &process, &id, error)) return false;
    StartedProcess record{static_cast<uint32_t>(id), CreationTimeOf(process)};
    if (FollowProcessHandle(process, record)) *started = record;
    return true;
}

bool Win32ProcessStarter::Follow(const StartedProcess& process) {
    HANDLE handle = OpenProcess(kFollowRights, FALSE, static_cast<DWORD>(process.id));
    if (!handle) return false;
    bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    bool named = running && CreationTimeOf(handle) == process.startedAt;
    if (!named || AlreadyFollowed(process)) {
        CloseHandle(handle);
        return named;
    }
    return FollowProcessHandle(handle, process);
}

int Win32ProcessStarter::TakeEnded(ProcessEnd* ends, int capacity) {
    return TakeProcessEnds(ends, capacity);
}

int Win32ProcessStarter::FollowedCount() {
    return FollowedProcessCount();
}

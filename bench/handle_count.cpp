// morvane_handles IMAGE: prints "pid handles" of the first running process
// whose image name is IMAGE (case ignored), or "none".
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 1;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless dwSize holds the size of the structure.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, argv[1]) != 0) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID);
        DWORD handles = 0;
        // When the process could not be opened, the null handle ends the expression before the
        // count is asked for.
        BOOL counted = process && GetProcessHandleCount(process, &handles);
        if (process) CloseHandle(process);
        CloseHandle(snapshot);
        // The first match settles the result: if it cannot be counted, later processes of the same
        // name are not tried.
        if (!counted) {
            std::printf("%lu unknown\n", entry.th32ProcessID);
            return 1;
        }
        std::printf("%lu %lu\n", entry.th32ProcessID, handles);
        return 0;
    }
    CloseHandle(snapshot);
    std::printf("none\n");
    return 1;
}

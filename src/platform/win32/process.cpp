// May include: <windows.h>. Starting commands as independent processes.
#include <windows.h>

#include "platform/error_codes.h"
#include "platform/win32/win32_platform.h"

// The program is the first blank-delimited part of the command line as the
// system resolves it; the child is never waited for, so both handles close at once.
bool Win32ProcessStarter::StartProcess(char* commandLine, uint32_t* error) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        SetError(error, GetLastError());
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

/*
 * Starts the program once per file with CreateProcessA, the file name as its one argument, and
 * waits for no child. The first failed start ends the loop, and children started before it keep
 * running.
 */
#include <windows.h>

#include <cstdio>

#include "support/raw_spawn.h"

bool RawSpawnLoop(const std::string& program, const std::vector<std::string>& files, SpawnKind kind,
                  std::string* error) {
    if (kind != SpawnKind::Spawn) {
        *error = "only CreateProcessA is measured here";
        return false;
    }
    for (const std::string& file : files) {
        std::string line = program + " " + file;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            char text[64];
            std::snprintf(text, sizeof text, "CreateProcessA failed with %lu", GetLastError());
            *error = text;
            return false;
        }
        // Closing the handles does not end the child; held open, they would add two per start.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

// Nothing is left to collect: the loop keeps no process handle.
void ReapChildren() {}

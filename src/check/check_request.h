// The words after "check": which file, and as which computers.
#pragma once

struct CheckRequest {
    const char* file = nullptr;    // null: the file the service reads
    const char* asHost = nullptr;  // --as-host NAME
    bool allHosts = false;         // --all-hosts
    bool noPrograms = false;       // --no-programs: the file alone, no program probed
};

// Reads argv[first..argc); on wrong words prints the message and the usage line, and returns false.
bool ReadCheckRequest(int argc, char** argv, int first, CheckRequest* request);

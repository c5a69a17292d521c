// Ends as told, for the tests that follow processes to their ends:
//   morvane_ender MS CODE            sleeps MS milliseconds, then exits with CODE
//   morvane_ender MS CODE SIGNAL     (Linux) sleeps, then ends by SIGNAL
//   morvane_ender --apart FILE MS CODE
//                                    starts "morvane_ender MS CODE" as a process that
//                                    is not its caller's child, writes its id to FILE
//                                    (complete once FILE exists), and exits 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// Returns the id of the started process, 0 when it could not start.
unsigned long StartApart(char* self, const char* ms, const char* code) {
    std::string line = std::string("\"") + self + "\" " + ms + " " + code;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}
#else
// The started process's parent is this one, which ends at once: it is adopted.
unsigned long StartApart(char* self, const char* ms, const char* code) {
    pid_t child = fork();
    if (child == 0) {
        char* words[] = {self, const_cast<char*>(ms), const_cast<char*>(code), nullptr};
        execv(self, words);
        _exit(127);
    }
    return child > 0 ? static_cast<unsigned long>(child) : 0;
}
#endif

int Apart(char** argv) {
    unsigned long id = StartApart(argv[0], argv[3], argv[4]);
    if (id == 0) return 1;
    const std::string partial = std::string(argv[2]) + ".partial";
    FILE* file = std::fopen(partial.c_str(), "w");
    if (!file) return 1;
    std::fprintf(file, "%lu\n", id);
    if (std::fclose(file) != 0) return 1;
    return std::rename(partial.c_str(), argv[2]) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--apart") == 0) return Apart(argv);
    if (argc < 3 || argc > 4) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[1])));
#if !defined(_WIN32)
    if (argc == 4) {
        int signal = std::atoi(argv[3]);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
#endif
    return std::atoi(argv[2]);
}

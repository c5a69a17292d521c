// Holds a file open, sharing nothing with other Windows processes (as a virus
// scanner or a backup tool may), until another file appears:
//   morvane_share_holder FILE RELEASE_FILE
// Prints "holding" once the file is open, and exits 0 after closing it; 1 when the
// file cannot be opened (its error code on the standard error). Linux has no share
// modes: there the file is merely kept open.
#include <chrono>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

bool Exists(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

void WaitForRelease(const char* releaseFile) {
    std::printf("holding\n");
    std::fflush(stdout);
    while (!Exists(releaseFile)) std::this_thread::sleep_for(kPoll);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
#ifdef _WIN32
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%lu\n", GetLastError());
        return 1;
    }
    WaitForRelease(argv[2]);
    CloseHandle(file);
#else
    FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 1;
    WaitForRelease(argv[2]);
    std::fclose(file);
#endif
    return 0;
}

// Appends its arguments after the first, as one line, to the file named by the
// first; with "--sleep N" first, waits N seconds before writing. With
// "--signals FILE" (Linux), appends the signal lines of /proc/self/status to FILE.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
int AppendSignalLines(const char* path) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 1;
    FILE* file = std::fopen(path, "a");
    if (!file) {
        std::fclose(status);
        return 1;
    }
    char line[512];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Sig", 3) == 0) std::fputs(line, file);
    }
    std::fclose(status);
    return std::fclose(file) == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--signals") == 0) return AppendSignalLines(argv[2]);
    if (argc > 2 && std::strcmp(argv[1], "--sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
        first = 3;
    }
    if (argc <= first) return 2;
    FILE* file = std::fopen(argv[first], "a");
    if (!file) return 1;
    for (int i = first + 1; i < argc; ++i) std::fprintf(file, i > first + 1 ? " %s" : "%s", argv[i]);
    std::fputc('\n', file);
    return std::fclose(file) == 0 ? 0 : 1;
}

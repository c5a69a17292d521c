// Appends its arguments after the first, as one line, to the file named by the
// first; with "--sleep N" first, waits N seconds before writing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    int first = 1;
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

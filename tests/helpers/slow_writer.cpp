// Writes a file in two parts, holding it open for writing between them:
//   morvane_slow_writer FILE PAUSE_MS FIRST_PART SECOND_PART
// Each part's "\n" becomes a line end. The file is truncated at the open.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "escaped_lines.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) return 1;
    std::string first = EscapedLines(argv[3]), second = EscapedLines(argv[4]);
    std::fwrite(first.data(), 1, first.size(), file);
    std::fflush(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    std::fwrite(second.data(), 1, second.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}

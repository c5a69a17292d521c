// Rewrites a file in place at a steady period until a stop file appears:
//   morvane_rewriter FILE PERIOD_MS STOP_FILE TEXT
// Each rewrite truncates FILE and writes TEXT ("\n" becomes a line end) and a
// comment line that differs every time. The period is kept against a steady
// clock, so one late wake-up does not shift the writes after it. At the end it
// prints "writes N longest gap MS ms".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "escaped_lines.h"

namespace {
using Clock = std::chrono::steady_clock;

bool Exists(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool Rewrite(const char* path, const std::string& text, long count) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "%s// rewrite %ld\n", text.c_str(), count);
    return std::fclose(file) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const auto period = std::chrono::milliseconds(std::atol(argv[2]));
    const std::string text = EscapedLines(argv[4]);
    long writes = 0;
    Clock::duration longest{};
    Clock::time_point last = Clock::now();
    Clock::time_point next = last;
    while (!Exists(argv[3])) {
        if (!Rewrite(argv[1], text, writes)) return 1;
        const Clock::time_point now = Clock::now();
        if (writes > 0 && now - last > longest) longest = now - last;
        last = now;
        ++writes;
        next += period;
        if (next < now) next = now;  // after a wake-up later than a whole period
        std::this_thread::sleep_until(next);
    }
    const long long gap = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
    std::printf("writes %ld longest gap %lld ms\n", writes, gap);
    return 0;
}

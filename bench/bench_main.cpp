// morvane_bench: every in-process figure in one run, then the ratios the
// targets are stated in (a ratio within one run is what holds on a noisy machine).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/control_mask.h"
#include "platform/text_encoding.h"
#include "support/in_process_bench.h"
#include "support/ratio_reporter.h"
#include "support/schedule_files.h"

namespace {
// Growth in step with the entries gives a ratio of 10, so 12 leaves a fifth for noise and fixed
// costs; quadratic growth would give about 100.
constexpr double kMaxTenfoldCost = 12.0;
constexpr double kMaxPassToProbe = 2.0;
constexpr double kMaxRunningToIdlePass = 2.0;

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// The three load sizes, each ten times the one before.
void PrintLoadRatios(const RatioReporter& report) {
    // The table below reads indexes 0 to 2 and its ratios assume tenfold steps, so a change to
    // LoadSizes() has to keep three sizes in that progression.
    const std::vector<int>& sizes = LoadSizes();
    std::printf("\nLoad cost (ms per load; ratio = time of ten times the entries; target <= %.0f)\n",
                kMaxTenfoldCost);
    std::printf("%-10s %10d %10d %10d %10s %10s  %s\n", "kind", sizes[0], sizes[1], sizes[2], "x10", "x10 again",
                "verdict");
    for (const std::string& kind : ScheduleKinds()) {
        // Results are found by name alone; the registration builds its names with the same
        // function, so the two cannot drift apart.
        double small = report.Nanoseconds(LoadBenchmarkName(kind, sizes[0]));
        double middle = report.Nanoseconds(LoadBenchmarkName(kind, sizes[1]));
        double large = report.Nanoseconds(LoadBenchmarkName(kind, sizes[2]));
        // Zero stands for a missing figure. The kind is left out rather than divided by zero.
        if (small == 0 || middle == 0 || large == 0) continue;
        // Both steps have to pass: 5, 52 and 600 ms give 10.4 and 11.5, which is met, while 5, 52
        // and 650 ms fail on the second step at 12.5.
        double first = middle / small, second = large / middle;
        std::printf("%-10s %10.2f %10.2f %10.2f %10.2f %10.2f  %s\n", kind.c_str(), small / 1e6, middle / 1e6,
                    large / 1e6, first, second, Verdict(first <= kMaxTenfoldCost && second <= kMaxTenfoldCost));
    }
    // The task table is measured at two sizes only, hence one ratio and dashes in the other
    // columns.
    double table100 = report.Nanoseconds(TableBenchmarkName(100));
    double table1000 = report.Nanoseconds(TableBenchmarkName(1000));
    if (table100 > 0 && table1000 > 0) {
        std::printf("%-10s %10.1f %10.1f %10s %10.2f %10s  %s\n", "table", table100 / 1e3, table1000 / 1e3, "-",
                    table1000 / table100, "-", Verdict(table1000 / table100 <= kMaxTenfoldCost));
    }
}

void PrintPassRatio(const RatioReporter& report) {
    double pass = report.Nanoseconds(kPassBenchmark);
    double probe = report.Nanoseconds(kOpenStatCloseBenchmark);
    // Both figures serve as divisors below, the probe here and the pass again for the running
    // ratio.
    if (pass == 0 || probe == 0) return;
    std::printf("\nOne pass, 1024 tasks none due: %.2f us; open+stat+close of the file: %.2f us; stat: %.2f us;"
                " FileStamp::Capture: %.2f us\n",
                pass / 1e3, probe / 1e3, report.Nanoseconds(kStatBenchmark) / 1e3,
                report.Nanoseconds(kCaptureBenchmark) / 1e3);
    std::printf("pass / open+stat+close = %.2f (target <= %.1f): %s\n", pass / probe, kMaxPassToProbe,
                Verdict(pass / probe <= kMaxPassToProbe));
    double running = report.Nanoseconds(kRunningPassBenchmark);
    if (running == 0) return;
    std::printf("One pass with 1024 processes running: %.2f us; / the pass with none = %.2f (target <= %.1f): %s\n",
                running / 1e3, running / pass, kMaxRunningToIdlePass, Verdict(running / pass <= kMaxRunningToIdlePass));
}
}  // namespace

int main(int argc, char** argv) {
    SetTextsHoldUtf8Controls(SystemTextEncoding().TextsAreUtf8());
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the flags it knows out of argv, so whatever remains is a mistake;
    // leaving here comes before any directory is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    // /dev/shm is held in memory, which keeps disk speed out of the figures, and the process id
    // keeps simultaneous runs apart.
    std::string directory = "/dev/shm/morvane-bench-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // This only writes the input files and registers; nothing is timed until the run below. A
    // directory that could not be created shows up here as a failed write.
    bool written = RegisterLoadBenchmarks(directory) && RegisterPassBenchmarks(directory);
    if (written) {
        RatioReporter report;
        benchmark::RunSpecifiedBenchmarks(&report);
        PrintLoadRatios(report);
        PrintPassRatio(report);
    } else {
        std::fprintf(stderr, "morvane_bench: cannot write the files in %s\n", directory.c_str());
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(directory, error);
    // The status tells whether the files could be written; a NOT MET verdict still exits with 0.
    return written ? 0 : 1;
}

// One pass of the worker over 1024 tasks of which none is due, against the
// cheapest look at the configuration file the system offers; and the same pass
// while each of the 1024 tasks has a process running, which every pass looks for
// the ends of.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "foundation/log.h"
#include "platform/platform.h"
#include "scheduler/file_stamp.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "support/bench_platform.h"
#include "support/in_process_bench.h"
#include "support/schedule_files.h"

namespace {
constexpr int kPassTasks = 1024;
// Long enough to outlast the measurement, short enough to leave nothing behind for long.
constexpr char kRunningCommand[] = "\"/bin/sleep 60\"";

// 1024 I tasks, each of which starts at the first pass and runs on.
std::string RunningSchedule() {
    std::string text = "unit=60\n";
    for (int i = 0; i < kPassTasks; ++i) text += std::string("+task=I,0,") + kRunningCommand + "\n";
    return text;
}

// Every pass after the first is one iteration: the wait that ends a pass is
// where the benchmark's clock is read, and where the run is stopped.
void WorkerPass(benchmark::State& state, std::string directory) {
    BenchFileSystem files(directory + "/morvane");
    BenchClock clock;
    const BenchPlatform platform(files, clock);
    StopRequest stop(platform.Interfaces().clock);
    clock.onPassEnd = [&state, &stop](int64_t) {
        if (!state.KeepRunning()) stop.Request();
    };
    SetLogPath((directory + "/morvane.log").c_str());
    RunWorker(WorkerRun{platform.Interfaces(), stop, NoWorkerStatus()});
    if (clock.passEnds == 0) state.SkipWithError("the worker ran no pass; see morvane.log");
}

void OpenStatClose(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        benchmark::DoNotOptimize(fstat(file, &status));
        close(file);
    }
}

void StatOnly(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        struct stat status;
        benchmark::DoNotOptimize(stat(path.c_str(), &status));
    }
}

void CaptureStamp(benchmark::State& state, std::string path) {
    const Platform platform = SystemPlatform();
    for (auto _ : state) {
        FileStamp stamp;
        benchmark::DoNotOptimize(stamp.Capture(platform, path.c_str()));
    }
}
}  // namespace

bool RegisterPassBenchmarks(const std::string& directory) {
    std::string path = directory + "/morvane.ini";
    if (!WriteTextFile(path, NeverDueSchedule(kPassTasks))) return false;
    const std::string running = directory + "/running";
    std::error_code error;
    std::filesystem::create_directories(running, error);
    if (!WriteTextFile(running + "/morvane.ini", RunningSchedule())) return false;
    benchmark::RegisterBenchmark(kPassBenchmark, WorkerPass, directory);
    // Its first pass, which starts the 1024 processes, is not timed.
    benchmark::RegisterBenchmark(kRunningPassBenchmark, WorkerPass, running);
    benchmark::RegisterBenchmark(kOpenStatCloseBenchmark, OpenStatClose, path);
    benchmark::RegisterBenchmark(kStatBenchmark, StatOnly, path);
    benchmark::RegisterBenchmark(kCaptureBenchmark, CaptureStamp, path);
    return true;
}

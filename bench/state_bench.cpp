// morvane_state_bench: what the state file costs. One write of the state of 1000
// tasks (its text, and the whole replace on disk and in memory), and the writes
// of one simulated hour of 1000 tasks at unit=60 of which one is due each minute.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/control_mask.h"
#include "foundation/log.h"
#include "foundation/log_sink.h"
#include "platform/process_starter.h"
#include "platform/text_encoding.h"
#include "scheduler/file_stamp.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/scheduler_run.h"
#include "scheduler/state_format.h"
#include "scheduler/state_keeper.h"
#include "scheduler/stop_request.h"
#include "scheduler/task_table.h"
#include "scheduler/worker.h"
#include "support/bench_platform.h"
#include "support/schedule_files.h"

namespace {

constexpr int kTasks = 1000;
constexpr int64_t kHour = 3600;

// Task i is due first at minute i, then every 1000 minutes: one due each minute.
std::string OneDueEachMinute(int tasks) {
    std::string text = "unit=60\n";
    for (int i = 0; i < tasks; ++i) text += "+task=1000," + std::to_string(i) + ",/bin/true\n";
    return text;
}

// The benchmark's file system, counting the whole-file replaces and the time they take.
class CountingFiles : public BenchFileSystem {
public:
    using BenchFileSystem::BenchFileSystem;
    bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) override {
        auto start = std::chrono::steady_clock::now();
        bool replaced = BenchFileSystem::ReplaceFile(path, bytes, size, error);
        nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                           .count();
        ++writes;
        lastSize = size;
        return replaced;
    }
    int writes = 0;
    int64_t nanoseconds = 0;
    size_t lastSize = 0;
};

// A simulated clock that an hour of passes runs through at once: whole seconds, no
// file watch, every wait a sleep of whole seconds (rounded up); at the end of the
// hour it requests the run's stop.
class HourClock : public BenchClock {
public:
    int64_t Now() override { return now; }
    int64_t SteadyMilliseconds() override { return now * 1000; }
    void InterruptSleeps() override {}
    void ResumeSleeps() override {}
    bool WatchFile(const char*) override { return false; }
    void StopWatching() override {}
    WakeReason Wait(int64_t milliseconds) override {
        if (milliseconds > 0) SleepSeconds(static_cast<uint32_t>((milliseconds + 999) / 1000));
        return WakeReason::kTimeUp;
    }
    void SleepSeconds(uint32_t seconds) override {
        now += seconds;
        if (now - start >= kHour && stop) stop->Request();
    }
    int64_t start = 1797790000;
    int64_t now = start;
    // The run's stop, requested once the hour is through.
    StopRequest* stop = nullptr;
};

// Starts nothing, counting the starts.
class NoStarts : public ProcessStarter {
public:
    bool StartProcess(char*, uint32_t*) override {
        ++starts;
        return true;
    }
    bool ProbeProgram(const char* path, ProgramProbe* probe) override {
        return SystemProcessStarter().ProbeProgram(path, probe);
    }
    int starts = 0;
};

void LoadTable(const std::string& directory, TaskTable* table) {
    std::string ini = directory + "/morvane.ini";
    WriteTextFile(ini, OneDueEachMinute(kTasks));
    table->Load(ini.c_str(), false);
}

void FormatOnly(benchmark::State& state, std::string directory) {
    BenchFileSystem files(directory + "/morvane");
    BenchClock clock;
    const BenchPlatform platform(files, clock);
    const ScheduleClock scheduleClock(platform.Interfaces().clock);
    LogSink sink(platform.Interfaces());
    TaskTable table(sink, platform.Interfaces(), scheduleClock);
    LoadTable(directory, &table);
    StateHeader header;
    size_t bytes = 0;
    for (auto _ : state) {
        Text text;
        FormatState(table, "/opt/morvane/morvane.ini", header, 0, &text);
        bytes = static_cast<size_t>(text.Length());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// One whole write as the worker makes it after a pass: the text, the temporary
// file flushed to the disk, the rename.
void WholeWrite(benchmark::State& state, std::string directory) {
    BenchFileSystem files(directory + "/morvane");
    BenchClock clock;
    const BenchPlatform platform(files, clock);
    const ScheduleClock scheduleClock(platform.Interfaces().clock);
    const StopRequest stop(platform.Interfaces().clock);
    const SchedulerRun run{platform.Interfaces(), scheduleClock, stop};
    LogSink sink(platform.Interfaces());
    TaskTable table(sink, platform.Interfaces(), scheduleClock);
    LoadTable(directory, &table);
    FileStamp stamp;
    stamp.Capture(platform.Interfaces(), (directory + "/morvane.ini").c_str());
    StateKeeper keeper(sink, run);
    keeper.AfterLoad(table, (directory + "/morvane.ini").c_str(), stamp);
    for (auto _ : state) keeper.AfterStarts(table);
}

void WritesPerHour(benchmark::State& state, std::string directory) {
    for (auto _ : state) {
        CountingFiles files(directory + "/morvane");
        HourClock clock;
        NoStarts starter;
        WriteTextFile(directory + "/morvane.ini", OneDueEachMinute(kTasks));
        // A state left by the other measurements would be resumed from.
        std::filesystem::remove(directory + "/morvane.state");
        SetLogPath((directory + "/morvane.log").c_str());
        {
            const BenchPlatform platform(files, clock, starter);
            StopRequest stop(platform.Interfaces().clock);
            clock.stop = &stop;
            RunWorker(WorkerRun{platform.Interfaces(), stop, NoWorkerStatus()});
            clock.stop = nullptr;
        }
        state.counters["writes"] = files.writes;
        state.counters["simulated_s"] = static_cast<double>(clock.now - clock.start);
        state.counters["starts"] = starter.starts;
        state.counters["ms_writing"] = static_cast<double>(files.nanoseconds) / 1e6;
        state.counters["bytes_per_write"] = static_cast<double>(files.lastSize);
    }
}

}  // namespace

int main(int argc, char** argv) {
    SetTextsHoldUtf8Controls(SystemTextEncoding().TextsAreUtf8());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    std::string memory = "/dev/shm/morvane-state-bench-" + std::to_string(getpid());
    std::string disk = std::filesystem::current_path().string() + "/morvane-state-bench-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::create_directories(memory, error);
    std::filesystem::create_directories(disk, error);
    benchmark::RegisterBenchmark("state/format/1000", FormatOnly, memory);
    benchmark::RegisterBenchmark("state/write/1000/tmpfs", WholeWrite, memory);
    benchmark::RegisterBenchmark("state/write/1000/disk", WholeWrite, disk);
    benchmark::RegisterBenchmark("state/hour/1000-one-due-a-minute", WritesPerHour, disk)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(memory, error);
    std::filesystem::remove_all(disk, error);
    return 0;
}

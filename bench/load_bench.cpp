// Load cost: the configuration reader and the task table over generated files.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include "config/config_reader.h"
#include "foundation/log_sink.h"
#include "platform/platform.h"
#include "scheduler/schedule_clock.h"
#include "scheduler/task_table.h"
#include "support/in_process_bench.h"
#include "support/schedule_files.h"

namespace {
// Each load starts from a heap that keeps no free pages, as the service's first
// load does. Without this, glibc keeps the pages of a small load for the next one
// but hands those of a large one back (its trim threshold), so that only the
// large loads paid for fresh pages and the ratio measured the allocator.
void LoadReader(benchmark::State& state, std::string path) {
    const Platform platform = SystemPlatform();
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        LogSink sink(platform);
        ConfigReader reader(sink, platform);
        if (reader.Load(path.c_str()) != 1) {
            state.SkipWithError("the file could not be read");
            break;
        }
        benchmark::DoNotOptimize(reader.Keys().Count());
    }
}

void LoadTable(benchmark::State& state, std::string path) {
    const Platform platform = SystemPlatform();
    const ScheduleClock clock(platform.clock);
    for (auto _ : state) {
        LogSink sink(platform);
        TaskTable table(sink, platform, clock);
        if (!table.Load(path.c_str(), false)) {
            state.SkipWithError("the table could not be loaded");
            break;
        }
        benchmark::DoNotOptimize(table.Count());
    }
}
}  // namespace

const std::vector<int>& LoadSizes() {
    static const std::vector<int> sizes = {10000, 100000, 1000000};
    return sizes;
}

const std::vector<int>& TableSizes() {
    static const std::vector<int> sizes = {100, 1000};
    return sizes;
}

std::string LoadBenchmarkName(const std::string& kind, int entries) {
    return "load/" + kind + "/" + std::to_string(entries);
}

std::string TableBenchmarkName(int tasks) {
    return "table/tasks/" + std::to_string(tasks);
}

bool RegisterLoadBenchmarks(const std::string& directory) {
    for (const std::string& kind : ScheduleKinds()) {
        for (int entries : LoadSizes()) {
            std::string path = directory + "/" + kind + "-" + std::to_string(entries) + ".ini";
            if (!WriteTextFile(path, ScheduleText(kind, entries))) return false;
            benchmark::RegisterBenchmark(LoadBenchmarkName(kind, entries).c_str(), LoadReader, path)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (int tasks : TableSizes()) {
        std::string path = directory + "/table-" + std::to_string(tasks) + ".ini";
        if (!WriteTextFile(path, ScheduleText("tasks", tasks))) return false;
        benchmark::RegisterBenchmark(TableBenchmarkName(tasks).c_str(), LoadTable, path)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}

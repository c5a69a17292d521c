// The in-process benchmarks of morvane_bench and the names the summary reads.
#pragma once

#include <string>
#include <vector>

constexpr const char kPassBenchmark[] = "pass/none-due/1024";
constexpr const char kRunningPassBenchmark[] = "pass/none-due/1024-running";
constexpr const char kOpenStatCloseBenchmark[] = "probe/open-stat-close";
constexpr const char kStatBenchmark[] = "probe/stat";
constexpr const char kCaptureBenchmark[] = "probe/file-stamp-capture";

const std::vector<int>& LoadSizes();
const std::vector<int>& TableSizes();
std::string LoadBenchmarkName(const std::string& kind, int entries);
std::string TableBenchmarkName(int tasks);

// Each writes its files into directory and registers its benchmarks; false when a file could not be written.
bool RegisterLoadBenchmarks(const std::string& directory);
bool RegisterPassBenchmarks(const std::string& directory);

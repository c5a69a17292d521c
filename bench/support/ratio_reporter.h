// The console report of Google Benchmark, keeping the fastest time per
// iteration of every benchmark so that ratios can be drawn within one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only when standard output is a terminal.
    RatioReporter();
    void ReportRuns(const std::vector<Run>& reports) override;
    // Nanoseconds of real time per iteration (the best repetition); 0 when the benchmark did not run.
    double Nanoseconds(const std::string& name) const;

private:
    std::map<std::string, double> best_;
};

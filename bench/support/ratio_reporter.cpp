/*
 * ReportRuns keeps the lowest time under each name while the benchmarks run, and Nanoseconds looks
 * it up afterwards.
 */
#include "support/ratio_reporter.h"

#include <unistd.h>

RatioReporter::RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        // Aggregates such as a mean are not single measurements, and zero iterations would divide
        // by zero.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
        // Accumulated time is in seconds: 0.5 s over 1000 iterations gives 500000 ns.
        double perIteration = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
        std::string name = run.run_name.str();
        auto found = best_.find(name);
        if (found == best_.end() || perIteration < found->second) best_[name] = perIteration;
    }
    ConsoleReporter::ReportRuns(reports);
}

double RatioReporter::Nanoseconds(const std::string& name) const {
    auto found = best_.find(name);
    return found == best_.end() ? 0 : found->second;
}

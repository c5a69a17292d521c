// The start times that launched stamp programs wrote, one file each, and the
// figures a launch measurement reports from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// DIR's separator-joined child name.
std::string JoinPath(const std::string& directory, const std::string& name);
// An empty directory for the stamps of one measurement.
bool FreshDirectory(const std::string& path);
// The stamp files of a measurement: DIR/0000 to DIR/(count-1).
std::vector<std::string> StampFiles(const std::string& directory, int count);

struct LaunchFigures {
    int expected = 0;
    int found = 0;
    double firstMs = 0;   // earliest start after the beginning
    double lastMs = 0;    // latest start after the beginning
    double ratePerSecond = 0;  // (found - 1) / (latest - earliest)
    double issueMs = 0;   // time the launcher itself took, when known (0 otherwise)
};

// Waits up to timeoutSeconds for every file to hold a stamp and computes the
// figures relative to beginNs.
LaunchFigures CollectStamps(const std::vector<std::string>& files, int64_t beginNs, int timeoutSeconds);
// One line for people and one "RESULT" line for the scripts.
void PrintFigures(const char* label, const LaunchFigures& figures);

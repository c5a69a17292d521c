/*
 * Measures launches through files in which the started programs leave their start times. A caller
 * empties a directory, names the files with StampFiles, launches, and hands the same names to
 * CollectStamps, which polls them until all are readable or time runs out. Zero means "no stamp
 * yet" throughout.
 */
#include "support/stamps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
// A file that is missing, empty or without a positive number gives false and leaves *stamp alone,
// so the caller's 0 stands and the file is tried again.
bool ReadStamp(const std::string& path, int64_t* stamp) {
    std::ifstream in(path);
    long long value = 0;
    if (!(in >> value) || value <= 0) return false;
    *stamp = value;
    return true;
}
}  // namespace

std::string JoinPath(const std::string& directory, const std::string& name) {
    // One backslash anywhere in the directory is enough to choose the backslash.
    char separator = directory.find('\\') != std::string::npos ? '\\' : '/';
    return directory + separator + name;
}

bool FreshDirectory(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    // create_directories returns false for a directory that already exists, so a failed removal is
    // reported here as well.
    return fs::create_directories(path, error);
}

std::vector<std::string> StampFiles(const std::string& directory, int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", i);
        files.push_back(JoinPath(directory, name));
    }
    return files;
}

LaunchFigures CollectStamps(const std::vector<std::string>& files, int64_t beginNs, int timeoutSeconds) {
    std::vector<int64_t> stamps(files.size(), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    size_t found = 0;
    for (;;) {
        for (size_t i = 0; i < files.size(); ++i) {
            // A file once read is skipped from then on, so found counts it only once.
            if (stamps[i] == 0 && ReadStamp(files[i], &stamps[i])) ++found;
        }
        // The deadline is tested after a whole pass, so even a timeout of 0 reads every file once.
        // An empty list ends here at once.
        if (found == files.size() || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    LaunchFigures figures;
    figures.expected = static_cast<int>(files.size());
    figures.found = static_cast<int>(found);
    std::vector<int64_t> seen;
    for (int64_t stamp : stamps) {
        if (stamp != 0) seen.push_back(stamp);
    }
    if (seen.empty()) return figures;
    auto [earliest, latest] = std::minmax_element(seen.begin(), seen.end());
    figures.firstMs = (*earliest - beginNs) / 1e6;
    figures.lastMs = (*latest - beginNs) / 1e6;
    if (seen.size() > 1 && *latest > *earliest) {
        // N starts span N - 1 gaps: 11 stamps over 0.5 s give 10 / 0.5 = 20 starts per second. The
        // condition above keeps the span from being zero.
        figures.ratePerSecond = (seen.size() - 1) / ((*latest - *earliest) / 1e9);
    }
    return figures;
}

void PrintFigures(const char* label, const LaunchFigures& figures) {
    std::printf("%-22s started %4d of %4d   first %9.3f ms   last %9.3f ms   %8.0f starts/s", label,
                figures.found, figures.expected, figures.firstMs, figures.lastMs, figures.ratePerSecond);
    if (figures.issueMs > 0) std::printf("   (launcher busy %.3f ms)", figures.issueMs);
    // Unlike the line for people, this one prints issueMs even when it is 0, so the number of
    // fields stays fixed.
    std::printf("\nRESULT %s %d %d %.3f %.3f %.1f %.3f\n", label, figures.found, figures.expected, figures.firstMs,
                figures.lastMs, figures.ratePerSecond, figures.issueMs);
    std::fflush(stdout);
}

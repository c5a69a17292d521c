// Burst launch: how fast a number of starts due at the same moment get going.
//   morvane_burst spawn   STAMP DIR N   the system's process creation in a tight loop
//   morvane_burst spawn-reset STAMP DIR N  the same, each child's signals reset to default (POSIX only)
//   morvane_burst fork    STAMP DIR N   fork and exec in a tight loop (POSIX only)
//   morvane_burst worker  STAMP DIR N   one pass of the worker with N due tasks, real processes
//   morvane_burst collect DIR N BEGIN_NS LABEL [TIMEOUT]
//                                       the figures of stamps another launcher produced
// STAMP is the stamp program; each start writes its start time to DIR/out/NNNN.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/control_mask.h"
#include "foundation/log.h"
#include "platform/process_starter.h"
#include "platform/text_encoding.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "support/bench_platform.h"
#include "support/raw_spawn.h"
#include "support/stamps.h"

namespace {
constexpr int kCollectTimeoutSeconds = 120;

int Usage() {
    std::fprintf(stderr,
                 "usage: morvane_burst spawn|spawn-reset|fork|worker STAMP DIR N\n"
                 "       morvane_burst collect DIR N BEGIN_NS LABEL [TIMEOUT]\n");
    return 2;
}

int RunRawLoop(const std::string& stamp, const std::string& directory, int count, SpawnKind kind) {
    std::string out = JoinPath(directory, "out");
    if (!FreshDirectory(out)) return 1;
    std::vector<std::string> files = StampFiles(out, count);
    std::string error;
    int64_t begin = WallNanoseconds();
    bool ok = RawSpawnLoop(stamp, files, kind, &error);
    int64_t issued = WallNanoseconds();
    if (!ok) {
        std::fprintf(stderr, "raw loop: %s\n", error.c_str());
        ReapChildren();
        return 1;
    }
    LaunchFigures figures = CollectStamps(files, begin, kCollectTimeoutSeconds);
    ReapChildren();
    figures.issueMs = (issued - begin) / 1e6;
    const char* label = kind == SpawnKind::Spawn               ? "raw-spawn"
                        : kind == SpawnKind::SpawnResetSignals ? "raw-spawn-reset-signals"
                                                               : "raw-fork-exec";
    PrintFigures(label, figures);
    return figures.found == count ? 0 : 1;
}

// A schedule of count tasks, all due on the first pass, each starting stamp with its own file.
bool WriteBurstSchedule(const std::string& path, const std::string& stamp, const std::vector<std::string>& files) {
    std::ofstream ini(path, std::ios::trunc);
    ini << "unit=60\n";
    for (const std::string& file : files) ini << "+task=\"1,0," << stamp << " " << file << "\"\n";
    return static_cast<bool>(ini);
}

// The system's starter; the first start notes when the pass began: the latest look
// at the file's stamps before it (the load's check that the file is as loaded).
class PassStartStamp : public ProcessStarter {
public:
    explicit PassStartStamp(BenchFileSystem& files) : files_(files) {}
    bool StartProcess(char* commandLine, uint32_t* error) override {
        if (passBegin == 0) passBegin = files_.lastFileTimeRead;
        return SystemProcessStarter().StartProcess(commandLine, error);
    }
    bool ProbeProgram(const char* path, ProgramProbe* probe) override {
        return SystemProcessStarter().ProbeProgram(path, probe);
    }
    int64_t passBegin = 0;

private:
    BenchFileSystem& files_;
};

int RunWorkerPass(const std::string& stamp, const std::string& directory, int count) {
    std::string out = JoinPath(directory, "out");
    if (!FreshDirectory(out)) return 1;
    std::vector<std::string> files = StampFiles(out, count);
    bool windows = directory.find('\\') != std::string::npos;
    std::string executable = JoinPath(directory, windows ? "morvane.exe" : "morvane");
    if (!WriteBurstSchedule(JoinPath(directory, "morvane.ini"), stamp, files)) return 1;
    std::string log = JoinPath(directory, "morvane.log");
    std::remove(log.c_str());
    // The state an earlier round left would be resumed from: its tasks would not be due.
    std::remove(JoinPath(directory, "morvane.state").c_str());
    SetLogPath(log.c_str());

    BenchFileSystem fileSystem(executable);
    fileSystem.stampFileTimeReads = true;
    BenchClock clock;
    PassStartStamp starter(fileSystem);
    const BenchPlatform platform(fileSystem, clock, starter);
    StopRequest stop(platform.Interfaces().clock);
    int64_t passEnd = 0;
    clock.onPassEnd = [&](int64_t) {
        passEnd = WallNanoseconds();
        stop.Request();
    };
    RunWorker(WorkerRun{platform.Interfaces(), stop, NoWorkerStatus()});
    int64_t passBegin = starter.passBegin;
    if (passBegin == 0) {
        std::fprintf(stderr, "worker: no task started; see %s\n", log.c_str());
        return 1;
    }
    LaunchFigures figures = CollectStamps(files, passBegin, kCollectTimeoutSeconds);
    figures.issueMs = (passEnd - passBegin) / 1e6;
    PrintFigures("morvane-worker-pass", figures);
    std::ifstream messages(log);
    std::string line;
    for (int shown = 0; shown < 3 && std::getline(messages, line); ++shown) std::fprintf(stderr, "log: %s\n", line.c_str());
    return figures.found == count ? 0 : 1;
}

int RunCollect(int argc, char** argv) {
    if (argc < 6) return Usage();
    std::string directory = argv[2];
    int count = std::atoi(argv[3]);
    int64_t begin = std::strtoll(argv[4], nullptr, 10);
    int timeout = argc > 6 ? std::atoi(argv[6]) : kCollectTimeoutSeconds;
    LaunchFigures figures = CollectStamps(StampFiles(JoinPath(directory, "out"), count), begin, timeout);
    PrintFigures(argv[5], figures);
    return figures.found == count ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    SetTextsHoldUtf8Controls(SystemTextEncoding().TextsAreUtf8());
    if (argc < 2) return Usage();
    std::string mode = argv[1];
    if (mode == "collect") return RunCollect(argc, argv);
    if (argc != 5) return Usage();
    int count = std::atoi(argv[4]);
    if (count < 1) return Usage();
    if (mode == "spawn") return RunRawLoop(argv[2], argv[3], count, SpawnKind::Spawn);
    if (mode == "spawn-reset") return RunRawLoop(argv[2], argv[3], count, SpawnKind::SpawnResetSignals);
    if (mode == "fork") return RunRawLoop(argv[2], argv[3], count, SpawnKind::ForkExec);
    if (mode == "worker") return RunWorkerPass(argv[2], argv[3], count);
    return Usage();
}

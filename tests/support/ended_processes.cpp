#include "support/ended_processes.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/wait.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#endif

namespace {
#if defined(_WIN32)
constexpr char kExecutableSuffix[] = ".exe";
#else
constexpr char kExecutableSuffix[] = "";
#endif
constexpr int64_t kPatienceMilliseconds = 60000;  // a wait that ends for nothing else
constexpr int kBatch = 64;
}  // namespace

std::string EnderPath() {
    char self[4096];
    if (!SystemFileSystem().ExecutablePath(self, sizeof self, nullptr)) return "";
    std::string path = self;
    return path.substr(0, path.find_last_of("\\/") + 1) + "morvane_ender" + kExecutableSuffix;
}

std::string EnderCommand(const std::string& arguments) {
    return "\"" + EnderPath() + "\" " + arguments;
}

StartedProcess StartFollowedEnder(const std::string& arguments, int attempts) {
    StartedProcess started;
    uint32_t error = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string line = EnderCommand(arguments);
        if (SystemProcessStarter().StartFollowed(&line[0], &started, &error)) return started;
    }
    ADD_FAILURE() << EnderCommand(arguments) << ": error " << error << " at each of " << attempts << " starts";
    return StartedProcess{};
}

std::vector<ProcessEnd> TakeEnds(size_t count) {
    std::vector<ProcessEnd> ends;
    ProcessEnd batch[kBatch];
    while (ends.size() < count) {
        WakeReason reason = SystemWaiter().Wait(kPatienceMilliseconds);
        if (reason != WakeReason::kProcessEnded) {
            ADD_FAILURE() << "the wait ended with " << static_cast<int>(reason) << " after " << ends.size() << " of "
                          << count << " ends";
            break;
        }
        int taken = SystemProcessStarter().TakeEnded(batch, kBatch);
        ends.insert(ends.end(), batch, batch + taken);
    }
    return ends;
}

bool EndProcess(uint32_t id) {
#if defined(_WIN32)
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (!process) return false;
    bool ended = TerminateProcess(process, kTerminatedExitCode) != 0;
    CloseHandle(process);
    return ended;
#else
    return kill(static_cast<pid_t>(id), SIGKILL) == 0;
#endif
}

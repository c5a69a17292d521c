// No descriptor or handle outlives a load: the worker on the system's own platform
// reloads a changed schedule many times, and the process holds no more open files
// at the end than after its first reloads. Only time is simulated, so that the
// passes follow one another at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "foundation/log.h"
#include "host/service_runtime.h"
#include "scheduler/worker.h"
#include "scheduler/worker_messages.h"
#include "support/fake_platform.h"
#include "support/relocated_file_system.h"
#include "support/test_files.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kReloads = 200;
constexpr int kWarmUpReloads = 10;

// What this process holds open. Linux: the entries of /proc/self/fd. Windows: the
// C runtime's descriptors, plus the process's handle count where the system
// reports one (Wine gives 0).
struct OpenFiles {
    long descriptors = 0;
    long handles = 0;
    bool operator==(const OpenFiles& other) const {
        return descriptors == other.descriptors && handles == other.handles;
    }
};

std::ostream& operator<<(std::ostream& out, const OpenFiles& open) {
    return out << open.descriptors << " descriptors, " << open.handles << " handles";
}

OpenFiles CountOpenFiles() {
    OpenFiles open;
#if defined(_WIN32)
    constexpr int kDescriptorLimit = 8192;
    for (int descriptor = 0; descriptor < kDescriptorLimit; ++descriptor) {
        if (_get_osfhandle(descriptor) != -1) ++open.descriptors;
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles)) open.handles = static_cast<long>(handles);
#else
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++open.descriptors;
    }
#endif
    return open;
}

// A clock of the test's: each sleep moves it on; each pause between passes (the
// default unit's eight seconds, not the one-second wait for a changed file to settle)
// hands the pass to the test. A stop request still ends the system's sleeps.
class ReloadingClock : public Clock {
public:
    int64_t Now() override { return now_; }
    void InterruptSleeps() override { SystemClock().InterruptSleeps(); }
    void ResumeSleeps() override { SystemClock().ResumeSleeps(); }
    void SleepSeconds(uint32_t seconds) override {
        now_ += seconds;
        if (seconds == kSettleMilliseconds / 1000) return;
        ++sleeps;
        if (onSleep) onSleep();
    }

    int sleeps = 0;
    std::function<void()> onSleep;

private:
    int64_t now_ = 1000000;
};

// Every reload reads a reference, a directive, a task that never comes due, and a
// refused task whose message goes to the log.
std::string Schedule(int round) {
    return "#define LOADED\n"
           "name=round" + std::to_string(round) + "\n"
           "#if defined(LOADED)\n"
           "+task=\"1,1000,%%name%%\"\n"
           "#endif\n"
           "+task=0,0,refused\n";
}

TEST(DescriptorLeak, NoDescriptorOrHandleOutlivesAReload) {
    TempDir dir;
    // The system's platform with the executable in the test's directory.
    RelocatedFileSystem files(dir.File("morvane.exe"));
    ScopedFileSystem scopedFiles(files);
    ReloadingClock clock;
    ScopedClock scoped(clock);
    ScopedLog log;
    ScopedConsole console;  // console mode: no service manager to report to
    ClearStop();
    ResetServiceRuntime();
    const std::string ini = dir.File("morvane.ini");
    WriteFile(ini, Schedule(0));
    const fs::file_time_type written = fs::last_write_time(ini);

    const OpenFiles beforeRun = CountOpenFiles();
    OpenFiles afterWarmUp;
    OpenFiles atLastReload;
    clock.onSleep = [&] {
        const int round = clock.sleeps;
        if (round == kWarmUpReloads) afterWarmUp = CountOpenFiles();
        if (round == kReloads) {
            atLastReload = CountOpenFiles();
            RequestStop();
            return;
        }
        // A new stamp for every round, whatever the file system's clock resolution.
        WriteFile(ini, Schedule(round));
        fs::last_write_time(ini, written + std::chrono::seconds(round));
    };

    RunWorker(0, nullptr);
    const OpenFiles atEnd = CountOpenFiles();
    clock.onSleep = nullptr;
    ClearStop();

    ASSERT_EQ(clock.sleeps, kReloads);
    // Each load logged its refused task: the reloads did happen.
    const std::string text = log.Text();
    size_t messages = 0;
    for (size_t at = 0; (at = text.find("Interval time error", at)) != std::string::npos; ++at) ++messages;
    EXPECT_EQ(messages, static_cast<size_t>(kReloads));
    EXPECT_EQ(atLastReload, afterWarmUp);
    // What the run holds for its whole length (the state file's lock) ends with it.
    EXPECT_EQ(atEnd, beforeRun);
}

}  // namespace

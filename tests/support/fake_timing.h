// Test doubles of the wake clock and the file settling.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_settling.h"
#include "platform/platform.h"
#include "platform/wake_clock.h"

// The wake clock and file settling of a test platform, in its own terms: the clock
// reads the platform's Now, and a wait is a sleep of the platform's, rounded up to
// whole seconds. No change notification; every file last changed an hour ago and has
// no writer, so a change is loaded by the first pass that sees it.
class PlatformTiming : public WakeClock, public FileSettling {
public:
    explicit PlatformTiming(Platform& platform) : platform_(platform) {}

    int64_t Milliseconds() override;
    bool WatchFile(const char*) override { return false; }
    void StopWatching() override {}
    WakeReason Wait(int64_t milliseconds) override;
    void InterruptWaits() override { stopped_ = true; }
    void ResumeWaits() override { stopped_ = false; }
    bool MillisecondsSinceChange(const char*, int64_t* milliseconds) override;
    WriterState WriterOf(const char*) override { return WriterState::kNone; }

private:
    Platform& platform_;
    bool stopped_ = false;
};

// A clock of milliseconds that only the test moves: each wait is recorded and, unless
// onWait says otherwise, lasts its whole time. A stop ends waits at once.
class FakeWakeClock : public WakeClock, public FileSettling {
public:
    int64_t now = 5000000;  // milliseconds
    std::vector<int64_t> waits;
    // Called at every wait before the clock moves; returns how long the wait lasts
    // and why it ends (the default: the whole time, kTimeUp).
    std::function<WakeReason(int64_t requested, int64_t* lasted)> onWait;
    bool watchAvailable = true;
    std::string watched;
    // What FileSettling answers: the file changed last at changedAt (milliseconds on
    // this clock; it has no stamps unless fileStamped), and its writer.
    int64_t changedAt = 0;
    bool fileStamped = true;
    WriterState writer = WriterState::kNone;
    int writerQueries = 0;

    int64_t Milliseconds() override { return now; }
    bool WatchFile(const char* path) override;
    void StopWatching() override { watched.clear(); }
    WakeReason Wait(int64_t milliseconds) override;
    void InterruptWaits() override { stopped_ = true; }
    void ResumeWaits() override { stopped_ = false; }
    bool MillisecondsSinceChange(const char* path, int64_t* milliseconds) override;
    WriterState WriterOf(const char*) override;

private:
    bool stopped_ = false;
};

// Puts a wake clock and file settling in place for one scope (null: the system's).
class ScopedTiming {
public:
    ScopedTiming(WakeClock* clock, FileSettling* settling);
    ~ScopedTiming();
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    WakeClock* previousClock_;
    FileSettling* previousSettling_;
};

/*
 * Runs waits on a test's terms: one clock turns them into whole-second sleeps of the platform, the
 * other records them and moves its own time. In both, a stop flag is checked before and after the
 * wait and outranks any other reason.
 */
#include "support/fake_timing.h"

namespace {
constexpr int64_t kMillisecondsPerSecond = 1000;
}

int64_t PlatformTiming::Milliseconds() {
    return platform_.Now() * kMillisecondsPerSecond;
}

WakeReason PlatformTiming::Wait(int64_t milliseconds) {
    if (stopped_) return WakeReason::kStopped;
    // Rounds up, so that 1 ms sleeps one second and 1001 ms two; 0 stays 0.
    int64_t seconds = (milliseconds + kMillisecondsPerSecond - 1) / kMillisecondsPerSecond;
    platform_.SleepSeconds(static_cast<uint32_t>(seconds));
    return stopped_ ? WakeReason::kStopped : WakeReason::kTimeUp;
}

bool PlatformTiming::MillisecondsSinceChange(const char*, int64_t* milliseconds) {
    *milliseconds = 3600 * kMillisecondsPerSecond;
    return true;
}

bool FakeWakeClock::WatchFile(const char* path) {
    if (!watchAvailable) return false;
    watched = path;
    return true;
}

WakeReason FakeWakeClock::Wait(int64_t milliseconds) {
    if (stopped_) return WakeReason::kStopped;
    waits.push_back(milliseconds);
    int64_t lasted = milliseconds;
    // lasted starts as the whole time, so a hook that leaves it alone still moves the clock by the
    // full request.
    WakeReason reason = onWait ? onWait(milliseconds, &lasted) : WakeReason::kTimeUp;
    now += lasted;
    return stopped_ ? WakeReason::kStopped : reason;
}

bool FakeWakeClock::MillisecondsSinceChange(const char*, int64_t* milliseconds) {
    if (!fileStamped) return false;
    *milliseconds = now > changedAt ? now - changedAt : 0;
    return true;
}

WriterState FakeWakeClock::WriterOf(const char*) {
    ++writerQueries;
    return writer;
}

ScopedTiming::ScopedTiming(WakeClock* clock, FileSettling* settling)
    : previousClock_(SetWakeClock(clock)), previousSettling_(SetFileSettling(settling)) {}

ScopedTiming::~ScopedTiming() {
    SetWakeClock(previousClock_);
    SetFileSettling(previousSettling_);
}

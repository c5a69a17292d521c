/*
 * Keeps the wake clock and the file settling in use, each in a pointer that is null while the
 * system's own serves.
 */
#include "platform/file_settling.h"
#include "platform/wake_clock.h"

namespace {
WakeClock* g_wakeClock = nullptr;
FileSettling* g_fileSettling = nullptr;
}  // namespace

WakeClock& CurrentWakeClock() {
    return g_wakeClock ? *g_wakeClock : SystemWakeClock();
}

WakeClock* SetWakeClock(WakeClock* replacement) {
    // The system's own is named here rather than null, so the result can be used directly or
    // passed back later.
    WakeClock* previous = g_wakeClock ? g_wakeClock : &SystemWakeClock();
    g_wakeClock = replacement;
    return previous;
}

FileSettling& CurrentFileSettling() {
    return g_fileSettling ? *g_fileSettling : SystemFileSettling();
}

FileSettling* SetFileSettling(FileSettling* replacement) {
    FileSettling* previous = g_fileSettling ? g_fileSettling : &SystemFileSettling();
    g_fileSettling = replacement;
    return previous;
}

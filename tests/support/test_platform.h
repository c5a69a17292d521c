// The platforms that tests hand to the code under test: a fake's (FakePlatform::
// Interfaces), the system's, or either with some interfaces replaced; and what a
// part of the scheduler needs beside it, a schedule clock and a stop.
#pragma once

#include "platform/platform.h"
#include "scheduler/scheduler_run.h"

// base with one interface replaced by replacement.
Platform Replaced(const Platform& base, FileSystem& replacement);
Platform Replaced(const Platform& base, FileAccess& replacement);
Platform Replaced(const Platform& base, TextEncoding& replacement);
Platform Replaced(const Platform& base, ErrorTexts& replacement);
Platform Replaced(const Platform& base, ProcessStarter& replacement);
Platform Replaced(const Platform& base, ProcessIdentity& replacement);
Platform Replaced(const Platform& base, Clock& replacement);
Platform Replaced(const Platform& base, Waiter& replacement);
Platform Replaced(const Platform& base, EventLog& replacement);
Platform Replaced(const Platform& base, ConsoleEvents& replacement);
Platform Replaced(const Platform& base, ServiceHost& replacement);
Platform Replaced(const Platform& base, ServiceRegistry& replacement);

// One run of the scheduler's parts on platform: its clock starts now, and its stop is
// not requested. Keeps its own copy of the platform's references.
struct TestRun {
    explicit TestRun(const Platform& base) : platform(base), clock(platform.clock), stop(platform.clock) {}
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    const Platform platform;
    const ScheduleClock clock;
    StopRequest stop;
    const SchedulerRun run{platform, clock, stop};
};

// The console's stop events (Ctrl+C, Ctrl+Break).
#pragma once

#include <cstdint>

constexpr uint32_t kConsoleCtrlC = 0;
constexpr uint32_t kConsoleCtrlBreak = 1;

using ConsoleStopRoutine = bool (*)(uint32_t event);

class ConsoleEvents {
public:
    virtual ~ConsoleEvents() = default;

    // Console stop events go to routine on a thread of the platform's, and output to
    // a console that has gone (a closed pipe) fails instead of ending the process.
    // False, with the system's code in *error (error may be null), when that thread
    // cannot be had; where the system allows, the events then go to stopOnly instead,
    // in signal context (it must be async-signal-safe).
    virtual bool InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)(), uint32_t* error) = 0;
};

// The real one of this build.
ConsoleEvents& SystemConsoleEvents();

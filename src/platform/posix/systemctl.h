// systemd's own command-line client, run by its absolute path.
#pragma once

#include <cstdint>

// True when systemd manages this machine: it creates /run/systemd/system at boot.
bool SystemdRunning();

// For tests: program runs in the place of systemctl. Null puts the real one back.
// False, with the setting unchanged, when program is empty or too long. Whether
// systemd is to be told anything is not changed by it: a test that plays systemd
// says so through its own service registry.
bool SetSystemctlStandIn(const char* program);
bool SystemctlStandsIn();

// Runs systemctl with arguments (a null-terminated list, without the program's
// name) and waits for it to end. With output, its standard output is kept there,
// cut to size - 1 bytes. Returns 0 when it exited with status 0,
// kSystemctlFailedError when it reported a failure, or the errno value that kept
// it from running.
int RunSystemctl(const char* const* arguments, char* output, int size);

// The service state that systemd's ActiveState value stands for. Returns 0, or
// EPROTO for a value it does not know (null included).
int ServiceStateOfActiveState(const char* activeState, uint32_t* state);

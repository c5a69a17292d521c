// The system's starter following real processes of the morvane_ender helper, for
// the tests of process ends and of what they leave open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process_starter.h"

// The helper, built beside the test programs.
std::string EnderPath();
// The helper's command line with its arguments, the path quoted.
std::string EnderCommand(const std::string& arguments);
// A followed start of the helper by the system's starter; id 0 when it failed.
// attempts: how many times a start that fails is made before the failure counts.
StartedProcess StartFollowedEnder(const std::string& arguments, int attempts = 1);
// Waits with the system's clock and takes ends until count have come: each wait
// must end for an end (a failure is added otherwise, and what came is returned).
std::vector<ProcessEnd> TakeEnds(size_t count);
// Ends a running process at once (Linux: SIGKILL; Windows: TerminateProcess with
// kTerminatedExitCode); false when it cannot.
constexpr uint32_t kTerminatedExitCode = 9;
bool EndProcess(uint32_t id);

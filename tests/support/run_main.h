// The program's entry as a new process of it is called, and what it prints when it
// meets no word it knows.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// Runs the program with words as its argv, its own name first; console mode is off
// at the start, as in a new process. Returns the exit status.
int RunMain(const Platform& platform, std::vector<std::string> words);

// The check word's usage line, which a wrong word of it prints after its message.
extern const char kCheckUsageLine[];
// The usage lines alone (a wrong word of install prints them after its message),
// and with the dispatcher's notice, as a process without a word it knows prints them.
extern const std::string kUsageLines;
extern const std::string kUsage;

// The status word: what the running program holds and where each task stands.
#pragma once

struct Platform;

// morvane status; argv[1] is the word; --json after it gives the JSON object of
// status_json.h instead of the lines, and other words are ignored. serviceName is
// the name the service manager knows the service by. Prints the service's state,
// then the state file's schedule, writer and tasks. Starts nothing and changes
// nothing. Exit 0, 1, 3 or 4, by the service's state (kStatus* in status_texts.h).
int RunStatus(const Platform& platform, int argc, char** argv, const char* serviceName);

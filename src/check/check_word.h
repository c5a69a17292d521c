// The check word: what a schedule will do, shown without running it.
#pragma once

struct Platform;

// morvane check [FILE] [--as-host NAME | --all-hosts]; argv[1] is the word.
// 0 when no variant has an error, 1 when one has, 2 for wrong words. Writes
// nothing to the log, starts nothing and touches no service.
int RunCheck(const Platform& platform, int argc, char** argv);

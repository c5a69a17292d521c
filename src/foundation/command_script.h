// Command scripts: the files that the system runs through its command interpreter.
#pragma once

// True when path ends in ".cmd" or ".bat", in any letter case.
bool IsCommandScript(const char* path);

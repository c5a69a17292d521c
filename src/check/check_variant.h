// One variant of a check: the file read as one computer, shown as a load shows it.
#pragma once

#include <cstdio>

#include "check/check_task.h"
#include "platform/platform.h"

class Text;
struct LoadSettings;

class TextList;

struct CheckOptions {
    bool probePrograms = true;                 // false: --no-programs
    const TextList* unreachableTasks = nullptr;  // the task lines no host reads (line numbers as values)
    // A file named on the command line is judged as if it stood beside the
    // executable: the executable's directory, or null for the file's own.
    const char* writersDirectory = nullptr;
};

// Loads file through the task table as settings say and writes to stream the
// load's messages (the log's own words, each after "line N: " when it is about
// a line), a warning for each unreachable task, the console listing, each
// task's program check (unless options say not to) and the closing line. A
// message of the load counts as an error, a warning as a warning.
// variantDigest (kSha256HexSize bytes, or null): the digest of what the load runs
// (task_digest.h), "" when the file did not load.
CheckCounts CheckVariant(const Platform& platform, const char* file, const LoadSettings& settings, const CheckOptions& options, FILE* stream,
                         char* variantDigest = nullptr);

// Everything written to stream so far; the stream stays at its end for more.
bool ReadBack(FILE* stream, Text* text);

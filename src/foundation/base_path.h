// The executable's full path without its extension; the configuration and log
// files are named after it.
#pragma once

#include <cstdint>

#include "foundation/limits.h"
#include "platform/path_rules.h"

class FileSystem;

// The base path of executable by the path rules of style, into out (a path
// buffer): its directory part as given, then the name its directory entry
// carries (as files tells it), without the extension. false when that would leave
// no room for an extension.
bool BuildBasePath(FileSystem& files, const char* executable, PathStyle style, char* out);
// This executable's base path, asked of files at every call, into out (a path
// buffer); *error (when not null) is 0. false, with the system's code in *error,
// while the executable's path cannot be had or leaves no room for an extension: out is then
// "default", which is no path to read a configuration from.
bool ModuleBasePath(FileSystem& files, char* out, uint32_t* error);
// The configuration file's default path, the base path and ".ini", into out (a path buffer).
void DefaultConfigPath(FileSystem& files, char* out);

// The base path of one user of it (a task table): asked of the file system when first
// needed, and again at each need until it is known; then kept, so that the user's later
// work goes on from the same directory.
class KeptBasePath {
public:
    explicit KeptBasePath(FileSystem& files) : files_(files) {}
    // The base path, or "default" while it cannot be had.
    const char* Get();

private:
    FileSystem& files_;
    char path_[kLongPathSize] = "";
    bool known_ = false;
};

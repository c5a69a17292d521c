// The executable's full path without its extension; the configuration and log
// files are named after it.
#pragma once

#include <cstdint>

#include "platform/path_rules.h"

// Returns the same process-wide buffer on every call; "default" while the
// executable's path cannot be determined.
const char* ModuleBasePath();
// The base path of executable by the path rules of style, into out (a path
// buffer): its directory part as given, then the name its directory entry
// carries, without the extension. false when that would leave no room for an
// extension.
bool BuildBasePath(const char* executable, PathStyle style, char* out);
// false, with the system's code in *error, while the executable's path cannot be
// had or leaves no room for an extension: "default" is then no path to read a
// configuration from.
bool ModuleBasePathKnown(uint32_t* error);
// The configuration file's default path, the base path and ".ini", into out (a path buffer).
void DefaultConfigPath(char* out);
// Forgets the computed path, so the next call asks the platform again.
void ResetModuleBasePath();

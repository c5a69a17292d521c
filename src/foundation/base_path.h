// The executable's full path without its extension; the configuration and log
// files are named after it.
#pragma once

// Returns the same process-wide buffer on every call; "default" while the
// executable's path cannot be determined.
const char* ModuleBasePath();
// Forgets the computed path, so the next call asks the platform again.
void ResetModuleBasePath();

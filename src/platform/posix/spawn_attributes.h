// The attributes every program that this build spawns starts with.
#pragma once

#include <spawn.h>

// Every signal at its default disposition and none blocked, whatever the caller
// blocks or ignores: 0, or the error of posix_spawnattr_*.
int PrepareDefaultSignals(posix_spawnattr_t* attributes);

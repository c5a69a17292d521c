// The machine's own launch rate: the same program started in a tight loop by
// the system's process creation, without anything of Morvane in between.
#pragma once

#include <string>
#include <vector>

// Spawn: posix_spawn with no attributes (CreateProcessA on Windows).
// SpawnResetSignals: posix_spawn that also resets every signal to its default
//   disposition and clears the mask in the child, as a service's children need.
// ForkExec: fork, then exec in the child.
enum class SpawnKind { Spawn, SpawnResetSignals, ForkExec };

// Starts program once per file (argument: the file) and returns when every
// start was issued; the children are reaped afterwards. false with a message
// in error when the kind is not available or a start failed.
bool RawSpawnLoop(const std::string& program, const std::vector<std::string>& files, SpawnKind kind,
                  std::string* error);
// Waits for the children RawSpawnLoop left (nothing where children need no reaping).
void ReapChildren();

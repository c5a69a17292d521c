/*
 * Starts the children one after another and records their process ids in g_children, without
 * waiting for any of them inside the loop. ReapChildren then collects them all, so it has to
 * follow each RawSpawnLoop, a failed one included.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/raw_spawn.h"

extern char** environ;

namespace {
std::vector<pid_t> g_children;

// Every signal back to its default disposition, none blocked, in the child.
int SpawnWithDefaultSignals(pid_t* pid, const char* program, char* const* argv) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn ignores the signal set and the mask stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    int code = posix_spawn(pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return code;
}

pid_t ForkExec(const char* program, char* const* argv) {
    pid_t pid = fork();
    if (pid == 0) {
        execve(program, argv, environ);
        // _exit skips the exit handlers and stdio buffers copied from the parent. A failed exec
        // shows only as status 127, so the parent still counts the start as issued.
        _exit(127);
    }
    return pid;
}
}  // namespace

bool RawSpawnLoop(const std::string& program, const std::vector<std::string>& files, SpawnKind kind,
                  std::string* error) {
    // Reserving up front keeps reallocation out of the loop the caller times.
    g_children.reserve(files.size());
    for (const std::string& file : files) {
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
        pid_t pid = -1;
        if (kind == SpawnKind::Spawn || kind == SpawnKind::SpawnResetSignals) {
            int code = kind == SpawnKind::Spawn ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ)
                                                : SpawnWithDefaultSignals(&pid, program.c_str(), argv);
            // posix_spawn returns its error code, while fork sets errno; copying it lets both
            // share the check below.
            if (code != 0) pid = -1, errno = code;
        } else {
            pid = ForkExec(program.c_str(), argv);
        }
        if (pid < 0) {
            *error = std::strerror(errno);
            return false;
        }
        g_children.push_back(pid);
    }
    return true;
}

void ReapChildren() {
    for (pid_t pid : g_children) {
        // A signal can interrupt the wait, which is then repeated for the same child.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    g_children.clear();
}

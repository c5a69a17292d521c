// May include: <spawn.h>, <signal.h>, <sys/stat.h>, <sys/wait.h>, <unistd.h>, <fcntl.h>.
// Running systemctl and reading what it prints.
#include "platform/posix/systemctl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/posix_errors.h"
#include "platform/posix/spawn_attributes.h"
#include "platform/service_status.h"

namespace {

constexpr char kSystemctlPath[] = "/bin/systemctl";
constexpr char kSystemctlName[] = "systemctl";
constexpr char kSystemdRunningMarker[] = "/run/systemd/system";
constexpr int kMaxArguments = 16;
constexpr int kStandInPathSize = 4096;

struct ActiveStateMapping {
    const char* activeState;
    uint32_t serviceState;
};

constexpr ActiveStateMapping kActiveStates[] = {
    {"active", kServiceRunning},          {"reloading", kServiceRunning}, {"activating", kServiceStartPending},
    {"deactivating", kServiceStopPending}, {"inactive", kServiceStopped}, {"failed", kServiceStopped},
};

// A test's stand-in for systemctl; empty: the real one.
char g_standIn[kStandInPathSize];

const char* SystemctlProgram() {
    return g_standIn[0] ? g_standIn : kSystemctlPath;
}

// argv for posix_spawn: the program's name, the arguments, the null pointer; false when they do not fit.
bool BuildArgv(const char* const* arguments, char** argv) {
    int count = 0;
    argv[count++] = const_cast<char*>(kSystemctlName);
    for (; *arguments; ++arguments) {
        // One slot stays reserved for the closing null pointer: of the 16, the name takes one and
        // at most 14 arguments fit, so a fifteenth returns false.
        if (count + 1 >= kMaxArguments) return false;
        argv[count++] = const_cast<char*>(*arguments);
    }
    argv[count] = nullptr;
    return true;
}

// outputDescriptor < 0 leaves standard output as it is.
int Spawn(char** argv, int outputDescriptor, pid_t* child) {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    error = posix_spawn_file_actions_init(&actions);
    if (error != 0) {
        posix_spawnattr_destroy(&attributes);
        return error;
    }
    // systemctl starts with every signal at its default and none blocked, whatever the caller blocks.
    error = PrepareDefaultSignals(&attributes);
    // The copy at descriptor 1 does not inherit the pipe's O_CLOEXEC, so it survives the exec
    // while the original pipe ends close by themselves.
    if (error == 0 && outputDescriptor >= 0) error = posix_spawn_file_actions_adddup2(&actions, outputDescriptor, 1);
    if (error == 0) error = posix_spawn(child, SystemctlProgram(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Reads to the end of the stream even when output is full: stopping early could block the child on
// a full pipe. With size 10, nine bytes are kept, then room is 0 and later chunks are dropped.
// Needs size of at least 1 for the terminating zero.
void ReadAll(int descriptor, char* output, int size) {
    int used = 0;
    for (;;) {
        char scratch[256];
        ssize_t got = read(descriptor, scratch, sizeof scratch);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        int room = size - 1 - used;
        int keep = got < room ? static_cast<int>(got) : room;
        std::memcpy(output + used, scratch, static_cast<size_t>(keep));
        used += keep;
    }
    output[used] = '\0';
}

// Also reaps the child, so a wait cut short by a signal is repeated. A child killed by a signal
// counts as failed, just like a nonzero exit status.
int WaitForExit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : static_cast<int>(kSystemctlFailedError);
}

}  // namespace

bool SetSystemctlStandIn(const char* program) {
    if (!program) {
        g_standIn[0] = '\0';
        return true;
    }
    // An empty program is refused because an empty g_standIn already means the real systemctl. The
    // longest accepted path has 4095 characters, plus its terminating zero.
    if (!*program || std::strlen(program) >= sizeof g_standIn) return false;
    std::strcpy(g_standIn, program);
    return true;
}

bool SystemctlStandsIn() {
    return g_standIn[0] != '\0';
}

bool SystemdRunning() {
    struct stat status;
    // lstat does not follow a symbolic link, so only a real directory at this path counts.
    return lstat(kSystemdRunningMarker, &status) == 0 && S_ISDIR(status.st_mode);
}

int RunSystemctl(const char* const* arguments, char* output, int size) {
    char* argv[kMaxArguments];
    if (!BuildArgv(arguments, argv)) return E2BIG;
    if (output && size < 1) return EINVAL;
    int pipeEnds[2] = {-1, -1};
    if (output && pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
    pid_t child = 0;
    int error = Spawn(argv, pipeEnds[1], &child);
    // The parent's write end must be closed before ReadAll, or read would never report the end of
    // the stream, even after the child exits.
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    // Output is read before the wait: a child that prints more than the pipe holds would otherwise
    // block and never exit.
    if (error == 0 && output) ReadAll(pipeEnds[0], output, size);
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    return error != 0 ? error : WaitForExit(child);
}

int ServiceStateOfActiveState(const char* activeState, uint32_t* state) {
    if (!activeState) return EPROTO;
    for (const ActiveStateMapping& mapping : kActiveStates) {
        if (std::strcmp(activeState, mapping.activeState) == 0) {
            *state = mapping.serviceState;
            return 0;
        }
    }
    return EPROTO;
}

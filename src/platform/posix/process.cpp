// May include: <spawn.h>, <signal.h>, <sys/wait.h>, <unistd.h>. Starting commands as independent processes.
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/command_line_words.h"
#include "platform/error_codes.h"
#include "platform/posix/spawn_attributes.h"
#include "platform/posix/posix_platform.h"

namespace {

// Children are never waited for by whoever started them; this handler reaps
// every one that has ended, so none is left a zombie.
void ReapEndedChildren(int) {
    int savedErrno = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = savedErrno;
}

// 0 once the handler is in place, else the error that kept it out.
int InstallChildReaper() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = ReapEndedChildren;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    return sigaction(SIGCHLD, &action, nullptr) == 0 ? 0 : errno;
}

int ChildReaperError() {
    static const int error = InstallChildReaper();
    return error;
}

// The program is the first word, taken as a path: never searched for on PATH.
int SpawnWords(char** words) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    error = PrepareDefaultSignals(&attributes);  // each child starts with every signal at its default
    pid_t child;
    if (error == 0) error = posix_spawn(&child, words[0], nullptr, &attributes, words, environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

int StartCommandLine(const char* commandLine) {
    int error = ChildReaperError();
    if (error != 0) return error;
    CommandWords words;
    if (words.Read(commandLine) == ENOMEM) return ENOMEM;
    return words.Count() > 0 ? SpawnWords(words.Words()) : ENOENT;
}

}  // namespace

bool PosixProcessStarter::StartProcess(char* commandLine, uint32_t* error) {
    int failure = StartCommandLine(commandLine);
    if (failure != 0) {
        SetError(error, static_cast<uint32_t>(failure));
        return false;
    }
    return true;
}

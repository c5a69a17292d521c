// May include: <spawn.h>, <unistd.h>. Starting commands as independent processes,
// and following them to their ends (the child signal's handler, child_signal.cpp,
// reaps every child, so none is left a zombie).
#include <cerrno>
#include <spawn.h>
#include <unistd.h>

#include "platform/command_line_words.h"
#include "platform/error_codes.h"
#include "platform/posix/process_ends.h"
#include "platform/posix/spawn_attributes.h"
#include "platform/posix/posix_platform.h"

namespace {

// The program is the first word, taken as a path: never searched for on PATH.
int SpawnWords(char** words, pid_t* child) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    error = PrepareDefaultSignals(&attributes);  // each child starts with every signal at its default
    if (error == 0) error = posix_spawn(child, words[0], nullptr, &attributes, words, environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

int StartCommandLine(const char* commandLine, pid_t* child) {
    int error = ChildSignalError();
    if (error != 0) return error;
    CommandWords words;
    if (words.Read(commandLine) == ENOMEM) return ENOMEM;
    return words.Count() > 0 ? SpawnWords(words.Words(), child) : ENOENT;
}

bool Started(int failure, uint32_t* error) {
    if (failure == 0) return true;
    SetError(error, static_cast<uint32_t>(failure));
    return false;
}

// The record of a followed start: the child's id and its start time; false when
// /proc cannot tell it (the child is then not followed).
bool ReadStarted(pid_t child, StartedProcess* started) {
    ProcessStat stat;
    if (!ReadProcessStat(child, &stat)) return false;
    started->id = static_cast<uint32_t>(child);
    started->startedAt = stat.startTicks;
    return true;
}

}  // namespace

bool PosixProcessStarter::StartProcess(char* commandLine, uint32_t* error) {
    pid_t child;
    return Started(StartCommandLine(commandLine, &child), error);
}

// The child cannot be reaped before its record is in place (see child_signal.cpp),
// so its /proc entry is there to read, a zombie's at least.
bool PosixProcessStarter::StartFollowed(char* commandLine, StartedProcess* started, uint32_t* error) {
    *started = StartedProcess{};
    int slot = BeginFollowedStart();
    if (slot < 0) return StartProcess(commandLine, error);
    const int64_t startedSteady = BootMilliseconds();
    pid_t child;
    int failure = StartCommandLine(commandLine, &child);
    StartedProcess record;
    if (failure == 0 && ReadStarted(child, &record)) {
        *started = record;
        CommitFollowedStart(slot, record, startedSteady);
    } else {
        AbandonFollowedStart(slot);
    }
    return Started(failure, error);
}

bool PosixProcessStarter::Follow(const StartedProcess& process) {
    ProcessStat stat;
    if (!ReadProcessStat(static_cast<pid_t>(process.id), &stat)) return false;
    if (stat.state == 'Z' || stat.state == 'X' || stat.startTicks != process.startedAt) return false;
    return AlreadyFollowed(process) || FollowRunningProcess(process);
}

int PosixProcessStarter::TakeEnded(ProcessEnd* ends, int capacity) {
    return TakeProcessEnds(ends, capacity);
}

int PosixProcessStarter::FollowedCount() {
    return FollowedProcessCount();
}

// The start of programs: a command line as an independent process, and a look at
// a program as a start would take it. Neutral values only.
#pragma once

#include <cstdint>

// What a start of a program would meet, by the system's own rules for finding it.
struct ProgramProbe {
    static constexpr int kPathSize = 4096;  // a path of any system's (Windows' own hold 260)
    char path[kPathSize];  // the file the system would run (Windows: ".exe" added to a name without extension)
    bool exists;
    bool regularFile;
    bool executable;
};

// A started process as the worker follows it: the system's id, and the system's own
// record of when it started, which tells it from a later process given the same id
// (Linux: the start time in clock ticks since boot, from /proc/PID/stat; Windows: the
// creation time, a FILETIME). The pair goes into the state file, so that a restart can
// tell whether a process named there still runs.
struct StartedProcess {
    uint32_t id = 0;
    int64_t startedAt = 0;
};

// How a followed process ended.
struct ProcessEnd {
    StartedProcess process;
    // false for a process followed from an earlier run on Linux: only its parent
    // could learn its status; it is known to have gone, no more.
    bool statusKnown = false;
    bool bySignal = false;  // Linux: code is the signal that ended it
    int32_t code = 0;       // the exit code (Windows: GetExitCodeProcess's), or the signal
    int64_t durationMilliseconds = -1;  // from its start to its end; negative when not known
    int64_t endedAt = 0;  // steady milliseconds (Clock::SteadyMilliseconds) when its end was seen
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;

    // Starts commandLine as StartProcess does and follows the process to its end:
    // the end is then taken once through TakeEnded, and a wait (Waiter::Wait) ends
    // with kProcessEnded while an end is waiting to be taken. Nothing ever waits for
    // the process itself: it outlives the program as every start does. A starter that
    // cannot follow starts the process all the same and leaves *started at id 0.
    // (Inline, like the clock's Wait.)
    virtual bool StartFollowed(char* commandLine, StartedProcess* started, uint32_t* error) {
        *started = StartedProcess{};
        return StartProcess(commandLine, error);
    }
    // Follows a process that an earlier run of the program started: false, following
    // nothing, when no process of that id and start time runs now (it ended, or the id
    // belongs to another process).
    virtual bool Follow(const StartedProcess&) { return false; }
    // Moves up to capacity of the ends seen since the last call into ends, oldest
    // first, and returns how many; what the system held for each is released. The
    // rest wait for the next call. Ends of followed processes from an earlier run are
    // looked for at every call.
    virtual int TakeEnded(ProcessEnd*, int) { return 0; }
    // How many followed processes have not been taken as ended.
    virtual int FollowedCount() { return 0; }

    // Starts commandLine as an independent process, never waited for; on failure the
    // system's code goes to *error (error may be null). The buffer is the caller's
    // and may be written into.
    virtual bool StartProcess(char* commandLine, uint32_t* error) = 0;
    // Looks at the program path as a start would, starting nothing; false when
    // the path does not fit probe->path (probe then says nothing exists).
    virtual bool ProbeProgram(const char* path, ProgramProbe* probe) = 0;
    // The system runs command scripts (IsCommandScript) through its command
    // interpreter: a start of one runs. (Inline, like the clock's Wait.)
    virtual bool RunsCommandScripts() { return false; }
};

// The real one of this build.
ProcessStarter& SystemProcessStarter();

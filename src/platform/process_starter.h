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

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;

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

// The one in use: a test's, else the system's.
ProcessStarter& CurrentProcessStarter();
// Puts replacement in place (null: the system's again) and returns the one it replaces.
ProcessStarter* SetProcessStarter(ProcessStarter* replacement);
// The real one of this build.
ProcessStarter& SystemProcessStarter();

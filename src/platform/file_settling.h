// What tells whether a file has settled: how long ago it last changed, and whether a
// writer holds it open. Neutral values only: no system header may be included here
// or by any caller of this file.
#pragma once

#include <cstdint>

enum class WriterState {
    kNone,      // no process holds the file open for writing
    kHeld,      // a writer holds it open: it may be half written
    kUnknown,   // the system cannot tell (for example: not the file's owner)
};

class FileSettling {
public:
    virtual ~FileSettling() = default;
    // Milliseconds of wall-clock time since the file's contents or its directory entry
    // last changed (0 for a change stamped in the future); false when it has no stamps.
    virtual bool MillisecondsSinceChange(const char* path, int64_t* milliseconds) = 0;
    // Whether a writer holds the file open, asked in a way that never blocks and
    // holds nothing afterwards.
    virtual WriterState WriterOf(const char* path) = 0;
};

// The one in use: a test's, else the system's.
FileSettling& CurrentFileSettling();
// A test puts its own in place (null: the system's again); returns the one replaced.
FileSettling* SetFileSettling(FileSettling* replacement);
// The real one of this build.
FileSettling& SystemFileSettling();

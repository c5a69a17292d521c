// Files and names as the core sees them: the executable's path, directory entries,
// the computer's name, the opening of the log, of a file to read and of a scratch
// file, and a file's stamps. Neutral values only: no system header may be included
// here or by any caller of this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A file's three stamps, each a 64-bit count in the system's own file-time unit, and its size.
struct FileTimes {
    uint64_t creation;
    uint64_t lastAccess;
    uint64_t lastWrite;
    uint64_t size = 0;  // in bytes
};

// Whether a writer holds a file open.
enum class WriterState {
    kNone,     // no process holds the file open for writing
    kHeld,     // a writer holds it open: it may be half written
    kUnknown,  // the system cannot tell (for example: not the file's owner)
};

// One look at a file, as its watch takes it: the stamps and what tells whether it has
// settled, from one open where the system allows.
struct FileLook {
    FileTimes times;
    bool aged = false;  // millisecondsSinceChange is known (MillisecondsSinceChange)
    int64_t millisecondsSinceChange = 0;
    bool writerTold = false;  // writer is known (WriterOf); when not, it is asked apart
    WriterState writer = WriterState::kUnknown;
    // Asked by the caller: false when the stamps alone will do, so that a system whose
    // writer costs steps of their own (POSIX: a lease taken and given back) skips them.
    bool writerWanted = true;
};

// A lock that one process at a time holds; kNoLock: none.
using LockHandle = intptr_t;
constexpr LockHandle kNoLock = -1;

enum class LockOutcome {
    kTaken,   // this process holds the lock now
    kHeld,    // another process holds it
    kFailed,  // it cannot be had here (its file cannot be made, the file system has no locks)
};

// Every call that fails gives its system error code in *error (error may be null).
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool ExecutablePath(char* buffer, int size, uint32_t* error) = 0;
    // The name that the directory entry of path carries (no directory part).
    virtual bool DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) = 0;
    // The computer's name as the system gives it (Windows: its NetBIOS name; POSIX:
    // the host name, whole); OwnComputerName shapes it.
    virtual bool ComputerName(char* buffer, int size, uint32_t* error) = 0;
    // The log file opened for appending, created when absent; null when it cannot be opened.
    virtual FILE* OpenLogFile(const char* path, uint32_t* error) = 0;
    virtual bool ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) = 0;
    // The stamps of the file at path as ReadFileTimes reads them, taken from the path
    // alone: nothing is opened, so a FIFO or a device there is never touched. Fails for
    // anything but a regular file. It does not tell whether the file can be read. The
    // default: ReadFileTimes.
    virtual bool ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) {
        return ReadFileTimes(path, times, error);
    }
    // An existing regular file opened for reading in binary mode, never blocking;
    // null when it cannot be opened or is anything but a regular file (a directory,
    // a FIFO, a device). The caller fcloses it.
    virtual FILE* OpenReadFile(const char* path, uint32_t* error) = 0;
    // A new, empty scratch file for reading and writing, removed when closed; null when none could be made.
    virtual FILE* OpenScratchStream(uint32_t* error) = 0;
    // Replaces the file at path whole, so that a reader sees the old contents or the
    // new, never a mix: writes size bytes to a temporary file beside it (path followed
    // by kReplaceTemporarySuffix; one left by an earlier failure is replaced), flushes
    // it to the disk and renames it over path. Whoever can read the directory can read
    // the file (POSIX: mode 0644; Windows: the directory's inherited access). On
    // failure the file at path is as it was and the temporary file is removed.
    virtual bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) = 0;

    // What tells whether a file has settled. Milliseconds of calendar time since the
    // file's contents or its directory entry last changed (0 for a change stamped in the
    // future); false when it has no stamps (the default: a file system that cannot tell).
    virtual bool MillisecondsSinceChange(const char*, int64_t*) { return false; }
    // Whether a writer holds the file open, asked in a way that never blocks and holds
    // nothing afterwards.
    virtual WriterState WriterOf(const char*) { return WriterState::kUnknown; }
    // The stamps, as ReadFileTimes reads them (and fails as it does), and the age of
    // the file; a system that can tell from the same open also says whether a writer
    // holds it. The default: ReadFileTimes, then MillisecondsSinceChange.
    virtual bool LookAtFile(const char* path, FileLook* look, uint32_t* error) {
        if (!ReadFileTimes(path, &look->times, error)) return false;
        look->aged = MillisecondsSinceChange(path, &look->millisecondsSinceChange);
        look->writerTold = false;
        return true;
    }
    // Whether error, given by a call above, says that another process holds the file
    // open without sharing it (Windows' share modes): a refusal that ends when that
    // process closes the file. Never, on a system without share modes (the default).
    virtual bool HeldByAnotherProcess(uint32_t) { return false; }
    // Takes the lock at path, a file made for it when absent, without waiting. One
    // process at a time holds it, until ReleaseLock or the end of the process, however
    // it ends; no process that it starts inherits it. The default: a file system that
    // has no locks.
    virtual LockOutcome TakeLock(const char*, LockHandle* lock, uint32_t* error) {
        *lock = kNoLock;
        if (error) *error = 0;
        return LockOutcome::kFailed;
    }
    virtual void ReleaseLock(LockHandle) {}
};

constexpr char kReplaceTemporarySuffix[] = ".tmp";

// The real one of this build.
FileSystem& SystemFileSystem();

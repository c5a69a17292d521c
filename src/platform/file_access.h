// Who may write a file or a directory, as the system keeps it, and whether this
// process runs with the system's full rights. Neutral values only.
#pragma once

#include <cstdint>
#include <cstdio>

// Who besides its owner may write it.
struct WriteAccess {
    bool ownerIsSuperuser = false;  // POSIX: owned by root
    bool groupIsSuperuser = false;  // POSIX: its group is root's
    bool groupMayWrite = false;     // POSIX: the group's write bit
    // POSIX: the others' write bit. Windows: Everyone, Users or Authenticated
    // Users may write (a directory: add files to it).
    bool othersMayWrite = false;
};

enum class AccessModel {
    kOwnerAndModes,  // an owner, a group and mode bits: every field is filled in
    kAccessLists,    // access lists: only othersMayWrite is
};

class FileAccess {
public:
    virtual ~FileAccess() = default;
    virtual AccessModel Model() = 0;
    // POSIX: the effective user is root. Windows: false (the rule does not ask).
    virtual bool RunsAsSuperuser() = 0;
    // The open file's; false, with *error, when the system cannot tell.
    virtual bool FileWriters(FILE* file, WriteAccess* access, uint32_t* error) = 0;
    // The directory's at path.
    virtual bool DirectoryWriters(const char* path, WriteAccess* access, uint32_t* error) = 0;
};

// The system's own, in this build.
FileAccess& SystemFileAccess();

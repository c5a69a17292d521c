// Whether a configuration file may be loaded, by who may write it. A program
// that runs as root on a POSIX system runs the file's commands as root: it
// loads only a file that root alone may change, in a directory where no one
// else can put another in its place. Where access lists rule, a file that wide
// groups may write still loads, with a warning.
#pragma once

#include <cstdio>

class FileAccess;

struct WritersVerdict {
    const char* refusal = nullptr;  // why the file may not be loaded; null: it may
    const char* warning = nullptr;  // what to warn of; null: nothing
};

// The directory part of path without its last separator: "/" for a file at
// the root, "." for a bare name.
void DirectoryOf(const char* path, char* directory, int size);

// The verdict on the open file at path, by the rules of the system's access model.
// standIn, when set, is the directory judged in place of path's own; path's
// own directory, when it is another, is then warned of where others may write it.
WritersVerdict JudgeWriters(FileAccess& access, FILE* file, const char* path, const char* standIn = nullptr);

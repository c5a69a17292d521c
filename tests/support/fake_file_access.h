// Who may write a file, as a test says: the writers of the file and of its
// directory, and whether the program runs as root, each set by hand.
#pragma once

#include <map>
#include <string>

#include "platform/file_access.h"

class FakeFileAccess : public FileAccess {
public:
    AccessModel model = AccessModel::kOwnerAndModes;
    bool superuser = true;
    WriteAccess file;
    WriteAccess directory;
    // Directories that answer otherwise than directory does, by path.
    std::map<std::string, WriteAccess> directories;
    // false: the system cannot tell (the call fails with code 5).
    bool fileKnown = true;
    bool directoryKnown = true;
    // The directory of the last DirectoryWriters call.
    std::string directoryAsked;

    AccessModel Model() override { return model; }
    bool RunsAsSuperuser() override { return superuser; }
    bool FileWriters(FILE*, WriteAccess* access, uint32_t* error) override {
        *access = file;
        if (!fileKnown) *error = 5;
        return fileKnown;
    }
    bool DirectoryWriters(const char* path, WriteAccess* access, uint32_t* error) override {
        directoryAsked = path;
        auto own = directories.find(path);
        *access = own == directories.end() ? directory : own->second;
        if (!directoryKnown) *error = 5;
        return directoryKnown;
    }
};

// May include: <sys/stat.h>, <unistd.h>, <cstdio>. Owners and mode bits.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"

namespace {

// Tells who may write a file or directory: both queries fetch a stat record and turn it into flags
// here, so mode 0664 sets groupMayWrite but not othersMayWrite. On failure access stays untouched
// and error, which must not be null, gets errno.
void Describe(const struct stat& status, WriteAccess* access) {
    access->ownerIsSuperuser = status.st_uid == 0;
    access->groupIsSuperuser = status.st_gid == 0;
    access->groupMayWrite = (status.st_mode & S_IWGRP) != 0;
    access->othersMayWrite = (status.st_mode & S_IWOTH) != 0;
}

class ModeAccess : public FileAccess {
public:
    AccessModel Model() override { return AccessModel::kOwnerAndModes; }
    bool RunsAsSuperuser() override { return geteuid() == 0; }

    bool FileWriters(FILE* file, WriteAccess* access, uint32_t* error) override {
        struct stat status;
        // Asking the open descriptor describes the file already opened, even if its path now names
        // another.
        if (fstat(fileno(file), &status) != 0) {
            *error = static_cast<uint32_t>(errno);
            return false;
        }
        Describe(status, access);
        return true;
    }

    bool DirectoryWriters(const char* path, WriteAccess* access, uint32_t* error) override {
        struct stat status;
        // A symbolic link is followed, so the flags describe its target.
        if (stat(path, &status) != 0) {
            *error = static_cast<uint32_t>(errno);
            return false;
        }
        Describe(status, access);
        return true;
    }
};

}  // namespace

FileAccess& SystemFileAccess() {
    static ModeAccess access;
    return access;
}

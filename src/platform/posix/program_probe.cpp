// May include: <sys/stat.h>, <unistd.h>. What a start of a program would meet.
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

// The program is run by its path as written: no search, no added extension.
bool PosixProcessStarter::ProbeProgram(const char* path, ProgramProbe* probe) {
    std::memset(probe, 0, sizeof *probe);
    if (std::strlen(path) >= sizeof probe->path) return false;
    std::strcpy(probe->path, path);
    struct stat status;
    if (stat(path, &status) != 0) return true;
    probe->exists = true;
    probe->regularFile = S_ISREG(status.st_mode);
    probe->executable = probe->regularFile && access(path, X_OK) == 0;
    return true;
}

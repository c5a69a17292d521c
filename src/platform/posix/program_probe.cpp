// May include: <sys/stat.h>, <unistd.h>, <fcntl.h>. What a start of a program would meet.
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

namespace {

// What the kernel runs: an ELF image, or a script that names its interpreter.
// Anything else fails the start with "Exec format error".
bool HasExecutableHeader(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[4] = {};
    const ssize_t length = read(fd, head, sizeof head);
    close(fd);
    const bool elf = length == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool script = length >= 2 && head[0] == '#' && head[1] == '!';
    return elf || script;
}

}  // namespace

// The program is run by its path as written: no search, no added extension.
bool PosixProcessStarter::ProbeProgram(const char* path, ProgramProbe* probe) {
    std::memset(probe, 0, sizeof *probe);
    if (std::strlen(path) >= sizeof probe->path) return false;
    std::strcpy(probe->path, path);
    struct stat status;
    if (stat(path, &status) != 0) return true;
    probe->exists = true;
    probe->regularFile = S_ISREG(status.st_mode);
    probe->executable = probe->regularFile && access(path, X_OK) == 0 && HasExecutableHeader(path);
    return true;
}

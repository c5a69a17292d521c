// May include: <unistd.h>. The host name, whole: the portable code shapes it.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

bool PosixFileSystem::ComputerName(char* buffer, int size, uint32_t* error) {
    char host[256];
    if (gethostname(host, sizeof host) != 0) {
        SetError(error, static_cast<uint32_t>(errno));
        return false;
    }
    host[sizeof host - 1] = '\0';
    if (static_cast<int>(std::strlen(host)) >= size) {
        SetError(error, ENAMETOOLONG);
        return false;
    }
    std::strcpy(buffer, host);
    return true;
}

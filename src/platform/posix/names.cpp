// May include: <unistd.h>. The host name, shaped like a NetBIOS computer name.
#include <cctype>
#include <cerrno>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

namespace {
constexpr int kNetbiosNameLength = 15;
}

bool PosixFileSystem::ComputerName(char* buffer, int size, uint32_t* error) {
    char host[256];
    if (gethostname(host, sizeof host) != 0) {
        SetError(error, static_cast<uint32_t>(errno));
        return false;
    }
    host[sizeof host - 1] = '\0';
    int length = 0;
    while (host[length] && host[length] != '.' && length < kNetbiosNameLength) ++length;
    if (length >= size) {
        SetError(error, ENAMETOOLONG);
        return false;
    }
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(host[i])));
    buffer[length] = '\0';
    return true;
}

// May include: <unistd.h>. The host name, shaped like a NetBIOS computer name.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/computer_name.h"
#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

namespace {
// Takes the name from gethostname, has ShapeComputerName fit it into a 16-byte buffer, and copies
// the result out only when the caller's buffer can hold it.
constexpr int kComputerNameBuffer = 16;
}

bool PosixFileSystem::ComputerName(char* buffer, int size, uint32_t* error) {
    char host[256];
    if (gethostname(host, sizeof host) != 0) {
        SetError(error, static_cast<uint32_t>(errno));
        return false;
    }
    // gethostname need not terminate a name that it had to cut.
    host[sizeof host - 1] = '\0';
    char shaped[kComputerNameBuffer];
    ShapeComputerName(host, shaped, sizeof shaped);
    // The terminator needs room too: 15 characters pass with size 16 and fail with size 15,
    // leaving buffer untouched.
    if (static_cast<int>(std::strlen(shaped)) >= size) {
        SetError(error, ENAMETOOLONG);
        return false;
    }
    std::strcpy(buffer, shaped);
    return true;
}

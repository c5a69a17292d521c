// May include: nothing. A scratch file in the system's directory for temporary files.
#include <cerrno>
#include <cstdio>

#include "platform/error_codes.h"
#include "platform/posix/posix_platform.h"

FILE* PosixFileSystem::OpenScratchStream(uint32_t* error) {
    FILE* stream = std::tmpfile();
    if (!stream) SetError(error, static_cast<uint32_t>(errno));
    return stream;
}

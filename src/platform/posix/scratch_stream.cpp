// May include: nothing. A scratch file in the system's directory for temporary files.
#include <cerrno>
#include <cstdio>

#include "platform/posix/posix_platform.h"

FILE* PosixPlatform::OpenScratchStream() {
    FILE* stream = std::tmpfile();
    if (!stream) SetPosixLastError(errno);
    return stream;
}

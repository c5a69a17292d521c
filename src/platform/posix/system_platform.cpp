// May include: the POSIX platform class only.
#include "platform/posix/posix_platform.h"

Platform& SystemPlatform() {
    static PosixPlatform platform;
    return platform;
}

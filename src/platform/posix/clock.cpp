// May include: <ctime>, <time.h>. Calendar time and whole-second sleeps.
#include <cerrno>
#include <ctime>

#include "platform/posix/posix_platform.h"

int64_t PosixPlatform::Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void PosixPlatform::SleepSeconds(uint32_t seconds) {
    struct timespec remaining = {static_cast<time_t>(seconds), 0};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

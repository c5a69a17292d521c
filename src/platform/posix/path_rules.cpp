// May include: nothing. Linux paths are POSIX paths.
#include "platform/path_rules.h"

PathStyle SystemPathStyle() {
    return PathStyle::kPosix;
}

int SystemPathSize() {
    return 4096;  // PATH_MAX
}

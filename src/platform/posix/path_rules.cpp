// May include: nothing. Linux paths are POSIX paths.
#include "platform/path_rules.h"

PathStyle SystemPathStyle() {
    return PathStyle::kPosix;
}

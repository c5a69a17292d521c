// May include: nothing. Windows paths are drive, UNC or relative paths with '\'.
#include "platform/path_rules.h"

PathStyle SystemPathStyle() {
    return PathStyle::kWindows;
}

int SystemPathSize() {
    return 260;  // MAX_PATH
}

// May include: the Win32 platform class only.
#include "platform/win32/win32_platform.h"

Platform& SystemPlatform() {
    static Win32Platform platform;
    return platform;
}

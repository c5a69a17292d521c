/*
 * Selects the platform at each call: g_platform when set, otherwise SystemPlatform(); replacements
 * are not owned.
 */
#include "platform/platform.h"

namespace {
Platform* g_platform = nullptr;
}

Platform& CurrentPlatform() {
    return g_platform ? *g_platform : SystemPlatform();
}

Platform* SetPlatform(Platform* platform) {
    Platform* previous = g_platform ? g_platform : &SystemPlatform();
    g_platform = platform;
    return previous;
}

/*
 * Hands out the replacement while g_fileAccess is set, else the system's; the pointer is borrowed,
 * never deleted.
 */
#include "platform/file_access.h"

namespace {
FileAccess* g_fileAccess = nullptr;
}

FileAccess& CurrentFileAccess() {
    return g_fileAccess ? *g_fileAccess : SystemFileAccess();
}

FileAccess* SetFileAccess(FileAccess* replacement) {
    FileAccess* previous = g_fileAccess ? g_fileAccess : &SystemFileAccess();
    g_fileAccess = replacement;
    return previous;
}

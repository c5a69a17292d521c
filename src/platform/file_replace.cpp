/*
 * Holds a borrowed replacement or null for the system's replacer; setting one returns the
 * previous, never null, for restoring later.
 */
#include "platform/file_replace.h"

namespace {
FileReplacer* g_replacer = nullptr;
}

FileReplacer& CurrentFileReplacer() {
    return g_replacer ? *g_replacer : SystemFileReplacer();
}

FileReplacer* SetFileReplacer(FileReplacer* replacement) {
    FileReplacer* previous = g_replacer ? g_replacer : &SystemFileReplacer();
    g_replacer = replacement;
    return previous;
}

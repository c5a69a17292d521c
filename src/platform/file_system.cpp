/*
 * Lookup and replacement of the file system meet in one Replaceable slot type.
 */
#include "platform/file_system.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<FileSystem, SystemFileSystem>;
}

FileSystem& CurrentFileSystem() {
    return Slot::Current();
}

FileSystem* SetFileSystem(FileSystem* replacement) {
    return Slot::Set(replacement);
}

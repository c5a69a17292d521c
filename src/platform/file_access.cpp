/*
 * Passes both lookup and replacement of the file access to the same Replaceable slot type.
 */
#include "platform/file_access.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<FileAccess, SystemFileAccess>;
}

FileAccess& CurrentFileAccess() {
    return Slot::Current();
}

FileAccess* SetFileAccess(FileAccess* replacement) {
    return Slot::Set(replacement);
}

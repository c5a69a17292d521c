/*
 * Judges from the write access to a configuration file and its directory whether the file is
 * refused, warned of or passed without remark. JudgeWriters derives the directory from the path,
 * then picks one rule by the platform's access model: owner and modes can refuse, access lists can
 * only warn. Either rule reports the first reason it finds, the file's before the directory's.
 */
#include "config/file_writers.h"

#include <cstring>

#include "config/config_messages.h"
#include "platform/file_access.h"
#include "platform/path_rules.h"

namespace {

// The directory part of path without its last separator: "/" for a file at
// the root, "." for a bare name.
void DirectoryOf(const char* path, char* directory, int size) {
    const char* last = std::strrchr(path, '/');
    if (SystemPathStyle() == PathStyle::kWindows) {
        const char* backslash = std::strrchr(path, '\\');
        // Whichever separator comes later ends the directory: "a/b\c.ini" gives "a/b" under
        // Windows rules, but "a" elsewhere.
        if (backslash && (!last || backslash > last)) last = backslash;
    }
    if (!last) {
        std::snprintf(directory, static_cast<size_t>(size), ".");
        return;
    }
    // "/x.ini" keeps its one slash, as length 0 would leave an empty name; "/etc/x.ini" gives
    // length 4, "/etc".
    const int length = last == path ? 1 : static_cast<int>(last - path);
    std::snprintf(directory, static_cast<size_t>(size), "%.*s", length, path);
}

const char* OwnerRefusal(const WriteAccess& file) {
    if (!file.ownerIsSuperuser) return kReasonNotOwnedByRoot;
    // Group write access is accepted when the group is the superuser's own.
    if (file.groupMayWrite && !file.groupIsSuperuser) return kReasonGroupMayWrite;
    if (file.othersMayWrite) return kReasonOthersMayWrite;
    return nullptr;
}

WritersVerdict JudgeModes(FILE* file, const char* directory) {
    FileAccess& access = CurrentFileAccess();
    WritersVerdict verdict;
    // Without superuser rights nothing is examined, so this rule refuses no file.
    if (!access.RunsAsSuperuser()) return verdict;
    WriteAccess writers;
    uint32_t error = 0;
    if (!access.FileWriters(file, &writers, &error)) {
        verdict.refusal = kReasonWritersUnknown;
        return verdict;
    }
    verdict.refusal = OwnerRefusal(writers);
    if (verdict.refusal) return verdict;
    WriteAccess directoryWriters;
    // The directory counts too, since whoever may write it could put another file under the same
    // name. Only write access for others is tested here, not owner or group.
    if (!access.DirectoryWriters(directory, &directoryWriters, &error)) {
        verdict.refusal = kReasonDirectoryWritersUnknown;
    } else if (directoryWriters.othersMayWrite) {
        verdict.refusal = kReasonOthersMayWriteDirectory;
    }
    return verdict;
}

// What cannot be told is not warned of: the rule only warns.
WritersVerdict JudgeLists(FILE* file, const char* directory) {
    FileAccess& access = CurrentFileAccess();
    WritersVerdict verdict;
    WriteAccess writers;
    uint32_t error = 0;
    // A failed query falls through to the directory, which may still give a warning.
    if (access.FileWriters(file, &writers, &error) && writers.othersMayWrite) {
        verdict.warning = kReasonWideGroupsMayWrite;
        return verdict;
    }
    WriteAccess directoryWriters;
    if (access.DirectoryWriters(directory, &directoryWriters, &error) && directoryWriters.othersMayWrite) {
        verdict.warning = kReasonWideGroupsMayWriteDirectory;
    }
    return verdict;
}

}  // namespace

WritersVerdict JudgeWriters(FILE* file, const char* path) {
    char directory[kLongPathSize];
    DirectoryOf(path, directory, sizeof directory);
    if (CurrentFileAccess().Model() == AccessModel::kOwnerAndModes) return JudgeModes(file, directory);
    return JudgeLists(file, directory);
}

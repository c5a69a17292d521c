/*
 * Decides from ownership and write permissions whether an open configuration file may be loaded,
 * and with what warning. JudgeWriters derives the file's directory from its path, settles which
 * directory is judged, and hands both to the routine for the system's access model. Under owner
 * and modes a finding can refuse the file; under access lists it can only warn. Checks run in
 * order and stop at the first finding, so a verdict carries at most one reason.
 */
#include "config/file_writers.h"

#include <cstring>

#include "config/config_messages.h"
#include "platform/file_access.h"
#include "platform/path_rules.h"

void DirectoryOf(const char* path, char* directory, int size) {
    const char* last = std::strrchr(path, '/');
    if (SystemPathStyle() == PathStyle::kWindows) {
        const char* backslash = std::strrchr(path, '\\');
        // With both separators in use, the later one wins: "a/b\c.ini" gives "a/b".
        if (backslash && (!last || backslash > last)) last = backslash;
    }
    if (!last) {
        std::snprintf(directory, static_cast<size_t>(size), ".");
        return;
    }
    // For "/a.ini" the separator is the whole directory, so one character is kept; "/etc/a.ini"
    // gives length 4, "/etc".
    const int length = last == path ? 1 : static_cast<int>(last - path);
    std::snprintf(directory, static_cast<size_t>(size), "%.*s", length, path);
}

namespace {

const char* OwnerRefusal(const WriteAccess& file) {
    if (!file.ownerIsSuperuser) return kReasonNotOwnedByRoot;
    // Group write access is accepted when the group is the superuser's own.
    if (file.groupMayWrite && !file.groupIsSuperuser) return kReasonGroupMayWrite;
    if (file.othersMayWrite) return kReasonOthersMayWrite;
    return nullptr;
}

// Whether others may write directory; false when the system cannot tell.
bool OthersMayWriteDirectory(FileAccess& access, const char* directory) {
    WriteAccess writers;
    uint32_t error = 0;
    return access.DirectoryWriters(directory, &writers, &error) && writers.othersMayWrite;
}

// The directories a verdict looks at: the one judged, and the file's own when it is another.
struct Directories {
    const char* judged;
    const char* ownElsewhere;  // null: the file lies in the judged one
};

WritersVerdict JudgeModes(FileAccess& access, FILE* file, const Directories& directories) {
    WritersVerdict verdict;
    // Without superuser rights nothing is examined, and the empty verdict lets the file load.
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
    if (!access.DirectoryWriters(directories.judged, &directoryWriters, &error)) {
        // An unanswered query refuses here, while one about ownElsewhere below passes silently.
        verdict.refusal = kReasonDirectoryWritersUnknown;
    } else if (directoryWriters.othersMayWrite) {
        verdict.refusal = kReasonOthersMayWriteDirectory;
    } else if (directories.ownElsewhere && OthersMayWriteDirectory(access, directories.ownElsewhere)) {
        verdict.warning = kReasonOthersMayWriteOwnDirectory;
    }
    return verdict;
}

// What cannot be told is not warned of: the rule only warns.
WritersVerdict JudgeLists(FileAccess& access, FILE* file, const Directories& directories) {
    WritersVerdict verdict;
    WriteAccess writers;
    uint32_t error = 0;
    if (access.FileWriters(file, &writers, &error) && writers.othersMayWrite) {
        verdict.warning = kReasonWideGroupsMayWrite;
    } else if (OthersMayWriteDirectory(access, directories.judged)) {
        verdict.warning = kReasonWideGroupsMayWriteDirectory;
    } else if (directories.ownElsewhere && OthersMayWriteDirectory(access, directories.ownElsewhere)) {
        verdict.warning = kReasonWideGroupsMayWriteOwnDirectory;
    }
    return verdict;
}

}  // namespace

WritersVerdict JudgeWriters(FileAccess& access, FILE* file, const char* path, const char* standIn) {
    char own[kLongPathSize];
    DirectoryOf(path, own, sizeof own);
    Directories directories{own, nullptr};
    // The comparison is by exact text, so "/etc/" counts as another directory than "/etc". Both
    // pointers are borrowed, and own lives only until this function returns.
    if (standIn && std::strcmp(standIn, own) != 0) directories = Directories{standIn, own};
    if (access.Model() == AccessModel::kOwnerAndModes) return JudgeModes(access, file, directories);
    return JudgeLists(access, file, directories);
}

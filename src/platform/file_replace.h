// Replacing a small file whole: a reader sees the old contents or the new, never a mix.
#pragma once

#include <cstddef>
#include <cstdint>

class FileReplacer {
public:
    virtual ~FileReplacer() = default;
    // Writes size bytes to a temporary file beside path (path followed by
    // kReplaceTemporarySuffix; one left by an earlier failure is replaced), flushes it
    // to the disk and renames it over path. Whoever can read the directory can read
    // the file (POSIX: mode 0644; Windows: the directory's inherited access). On
    // failure the file at path is as it was, the temporary file is removed and
    // *error holds the system's code.
    virtual bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) = 0;
};

constexpr char kReplaceTemporarySuffix[] = ".tmp";

// The one in use: a test's, else the system's.
FileReplacer& CurrentFileReplacer();
// A test puts its own in place (null: the system's again); returns the one replaced.
FileReplacer* SetFileReplacer(FileReplacer* replacement);
FileReplacer& SystemFileReplacer();

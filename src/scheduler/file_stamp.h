// FileStamp: a file's creation, last-access and last-write times and its size, to tell
// when it changed.
#pragma once

#include <cstdint>

#include "foundation/text.h"

class FileStamp {
public:
    bool Capture(const char* path);
    // Compares the creation and last-write times and the size.
    bool SameAs(const FileStamp& other) const;
    // Copies valid, the times and the size, not the error text.
    void CopyFrom(const FileStamp& other);

    bool Valid() const { return valid_ != 0; }
    const char* ErrorText() const { return errorText_.CStr(); }
    uint64_t CreationTime() const { return (static_cast<uint64_t>(creationHigh_) << 32) | creationLow_; }
    uint64_t LastWriteTime() const { return (static_cast<uint64_t>(writeHigh_) << 32) | writeLow_; }
    uint64_t Size() const { return size_; }

private:
    int32_t valid_ = 0;
    uint32_t creationLow_ = 0, creationHigh_ = 0;
    uint32_t accessLow_ = 0, accessHigh_ = 0;
    uint32_t writeLow_ = 0, writeHigh_ = 0;
    // Writes within one tick of the file system's clock leave the times as they
    // were; a rewrite in progress still shows in the size.
    uint64_t size_ = 0;
    Text errorText_;
};

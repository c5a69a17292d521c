// FileStamp: a file's creation and last-write times and its size, to tell when it changed.
#pragma once

#include <cstdint>

#include "foundation/text.h"

class ErrorTexts;
struct FileLook;
struct Platform;
struct FileTimes;

class FileStamp {
public:
    bool Capture(const Platform& platform, const char* path);
    // Captures the stamps by a look at the file (file_system.h), which also tells what
    // says whether it settled (the writer only when look->writerWanted); *look is left
    // as it was when the look fails.
    bool CaptureByLook(const Platform& platform, const char* path, FileLook* look);
    // Captures the stamps from the path alone, without opening the file (ReadPathTimes).
    bool CaptureByPath(const Platform& platform, const char* path);
    // Compares the creation and last-write times and the size.
    bool SameAs(const FileStamp& other) const;
    // Copies valid, the times and the size, not the error text or code.
    void CopyFrom(const FileStamp& other);

    bool Valid() const { return valid_; }
    const char* ErrorText() const { return errorText_.CStr(); }
    // The system's code of the last failed capture.
    uint32_t ErrorCode() const { return errorCode_; }
    uint64_t CreationTime() const { return creation_; }
    uint64_t LastWriteTime() const { return lastWrite_; }
    uint64_t Size() const { return size_; }

private:
    bool Fail(ErrorTexts& texts, uint32_t error, const char* path);
    void Take(const FileTimes& times);

    bool valid_ = false;
    uint64_t creation_ = 0;
    uint64_t lastWrite_ = 0;
    // Writes within one tick of the file system's clock leave the times as they
    // were; a rewrite in progress still shows in the size.
    uint64_t size_ = 0;
    Text errorText_;
    uint32_t errorCode_ = 0;
};

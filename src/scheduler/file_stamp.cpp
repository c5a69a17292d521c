/*
 * Records a file's times and size so that two stamps can be compared. The three captures differ
 * only in how they ask the file system; each ends in Take on success or in Fail. A failed capture
 * changes only the error text and code, so the stamp of an earlier success stays in place and
 * Valid stays true.
 */
#include "scheduler/file_stamp.h"

#include "foundation/error_text.h"
#include "platform/error_codes.h"
#include "platform/platform.h"
#include "scheduler/state_texts.h"

namespace {

// The system's text for code without its trailing line break, which would split
// the log's line, then " : " and the path; only " : " and the path when there is no text.
void DescribeFailure(ErrorTexts& texts, uint32_t code, const char* path, Text* description) {
    char systemText[kFileStampErrorTextSize];
    SystemErrorText(texts, code, systemText, sizeof systemText);
    description->Clear();
    description->AppendCStr(systemText);
    description->AppendCStr(kFileStampErrorSeparator);
    description->AppendCStr(path);
}

}  // namespace

bool FileStamp::Capture(const Platform& platform, const char* path) {
    FileTimes times;
    uint32_t error = kNoError;
    if (!platform.files.ReadFileTimes(path, &times, &error)) return Fail(platform.errors, error, path);
    Take(times);
    return true;
}

bool FileStamp::CaptureByLook(const Platform& platform, const char* path, FileLook* look) {
    FileLook taken;
    // The look reads this wish from the structure it fills, so it is carried over into the fresh
    // one.
    taken.writerWanted = look->writerWanted;
    uint32_t error = kNoError;
    if (!platform.files.LookAtFile(path, &taken, &error)) return Fail(platform.errors, error, path);
    Take(taken.times);
    *look = taken;
    return true;
}

bool FileStamp::CaptureByPath(const Platform& platform, const char* path) {
    FileTimes times;
    uint32_t error = kNoError;
    if (!platform.files.ReadPathTimes(path, &times, &error)) return Fail(platform.errors, error, path);
    Take(times);
    return true;
}

// Returns false in every case, so that a capture can return its result directly.
bool FileStamp::Fail(ErrorTexts& texts, uint32_t error, const char* path) {
    errorCode_ = error;
    DescribeFailure(texts, error, path, &errorText_);
    return false;
}

// Leaves the error text and code of an earlier failure standing; the capture's result tells
// whether they apply.
void FileStamp::Take(const FileTimes& times) {
    creation_ = times.creation;
    lastWrite_ = times.lastWrite;
    size_ = times.size;
    valid_ = true;
}

// Any difference counts, so a file replaced by an older one has changed too. Validity is not
// compared: two stamps never captured are the same.
bool FileStamp::SameAs(const FileStamp& other) const {
    return creation_ == other.creation_ && lastWrite_ == other.lastWrite_ && size_ == other.size_;
}

void FileStamp::CopyFrom(const FileStamp& other) {
    valid_ = other.valid_;
    creation_ = other.creation_;
    lastWrite_ = other.lastWrite_;
    size_ = other.size_;
}

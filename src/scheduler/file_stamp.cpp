#include "scheduler/file_stamp.h"

#include "foundation/error_text.h"
#include "platform/platform.h"
#include "scheduler/worker_messages.h"

namespace {

uint32_t LowHalf(uint64_t time) {
    return static_cast<uint32_t>(time & 0xffffffffu);
}

uint32_t HighHalf(uint64_t time) {
    return static_cast<uint32_t>(time >> 32);
}

// The system's text for the last error without its trailing line break, which would
// split the log's line, then " : " and the path; only " : " and the path when there is no text.
void DescribeFailure(const char* path, Text* description) {
    char systemText[kFileStampErrorTextSize];
    SystemErrorText(systemText, sizeof systemText);
    description->Clear();
    description->AppendCStr(systemText);
    description->AppendCStr(kFileStampErrorSeparator);
    description->AppendCStr(path);
}

}  // namespace

bool FileStamp::Capture(const char* path) {
    FileTimes times;
    if (!CurrentPlatform().ReadFileTimes(path, &times)) {
        DescribeFailure(path, &errorText_);
        return false;
    }
    creationLow_ = LowHalf(times.creation);
    creationHigh_ = HighHalf(times.creation);
    accessLow_ = LowHalf(times.lastAccess);
    accessHigh_ = HighHalf(times.lastAccess);
    writeLow_ = LowHalf(times.lastWrite);
    writeHigh_ = HighHalf(times.lastWrite);
    size_ = times.size;
    valid_ = 1;
    return true;
}

bool FileStamp::SameAs(const FileStamp& other) const {
    return creationLow_ == other.creationLow_ && creationHigh_ == other.creationHigh_ &&
           writeLow_ == other.writeLow_ && writeHigh_ == other.writeHigh_ && size_ == other.size_;
}

void FileStamp::CopyFrom(const FileStamp& other) {
    valid_ = other.valid_;
    creationLow_ = other.creationLow_;
    creationHigh_ = other.creationHigh_;
    accessLow_ = other.accessLow_;
    accessHigh_ = other.accessHigh_;
    writeLow_ = other.writeLow_;
    writeHigh_ = other.writeHigh_;
    size_ = other.size_;
}

// Archive: a growable memory buffer that objects serialise into and load from.
// Numbers in it are 4-byte big-endian.
#pragma once

#include <cstdint>

class Archive {
public:
    static constexpr int kGrowStep = 4096;
    enum Origin { kFromStart = 1, kFromCurrent = 2, kFromEnd = 3 };

    // storing: true for an archive being written, false for one being read.
    explicit Archive(bool storing) : storing_(storing) {}
    // An archive for reading a copy of len bytes (empty when the copy failed).
    Archive(const void* bytes, int len);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return storing_; }
    int Grow(int n);
    int Write(const void* bytes, int len);
    void WriteCounted(const void* bytes, int len);
    void WriteNumber(uint32_t number);
    // Copies at most the bytes that remain; returns how many were copied.
    int Read(void* destination, int len);
    // false when fewer than 4 bytes remain (the number is then 0).
    bool ReadNumber(uint32_t* number);
    // The read position stays within the written bytes.
    int Seek(int offset, int origin);

    const unsigned char* Start() const { return start_; }
    const unsigned char* ReadPosition() const { return read_; }
    int Size() const { return start_ ? static_cast<int>(end_ - start_) : 0; }
    int Remaining() const { return start_ ? static_cast<int>(end_ - read_) : 0; }

private:
    bool MakeRoom(int64_t len);

    int32_t storing_;
    int32_t capacity_ = 0;
    unsigned char* start_ = nullptr;
    unsigned char* end_ = nullptr;
    unsigned char* read_ = nullptr;
};

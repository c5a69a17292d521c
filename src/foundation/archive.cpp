/*
 * Keeps one heap buffer in which writes append at end_ and reads advance read_, with start_ <=
 * read_ <= end_ throughout. All three pointers stay null until the first growth, or when the
 * constructor's copy fails, and the archive then counts as empty. A write that gets no room leaves
 * the contents as they were. The methods here do not check storing_, so it restricts neither
 * reading nor writing.
 */
#include "foundation/archive.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kNumberSize = 4;

// Shifts make the stored order independent of the machine's own: 258 becomes the bytes 0, 0, 1, 2.
void PutBigEndian(uint32_t number, unsigned char* out) {
    out[0] = static_cast<unsigned char>(number >> 24);
    out[1] = static_cast<unsigned char>(number >> 16);
    out[2] = static_cast<unsigned char>(number >> 8);
    out[3] = static_cast<unsigned char>(number);
}

uint32_t GetBigEndian(const unsigned char* in) {
    // Each byte is widened before its shift, since 0x80 or more shifted by 24 as an int would
    // reach the sign bit.
    return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
           (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}
}  // namespace

Archive::Archive(const void* bytes, int len) : storing_(0) {
    if (len < 0 || (!bytes && len > 0)) return;
    // malloc(0) may return null, so an empty input asks for one byte and stays distinct from a
    // failed allocation.
    start_ = static_cast<unsigned char*>(std::malloc(len > 0 ? static_cast<size_t>(len) : 1));
    if (!start_) return;
    if (len > 0) std::memcpy(start_, bytes, static_cast<size_t>(len));
    capacity_ = len;
    end_ = start_ + len;
    read_ = start_;
}

Archive::~Archive() {
    std::free(start_);
}

int Archive::Grow(int n) {
    // The sum is taken in 64 bits so that it cannot overflow before it is compared with the limit.
    if (n <= 0 || static_cast<int64_t>(capacity_) + n > INT32_MAX) return 0;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity_) + n));
    if (!buffer) return 0;
    // Both positions are taken as offsets while the old buffer still exists, because the pointers
    // are useless once it is freed.
    int written = Size();
    int readOffset = start_ ? static_cast<int>(read_ - start_) : 0;
    if (written > 0) std::memcpy(buffer, start_, static_cast<size_t>(written));
    std::free(start_);
    start_ = buffer;
    end_ = start_ + written;
    read_ = start_ + readOffset;
    capacity_ += n;
    return 1;
}

// Grows in whole steps until len more bytes fit; false when the room could not be had.
bool Archive::MakeRoom(int64_t len) {
    // On an empty archive, 5000 bytes take two steps of 4096, giving a capacity of 8192.
    while (capacity_ - Size() < len) {
        if (!Grow(kGrowStep)) return false;
    }
    return true;
}

int Archive::Write(const void* bytes, int len) {
    if (len <= 0 || !bytes || !MakeRoom(len)) return 0;
    std::memcpy(end_, bytes, static_cast<size_t>(len));
    end_ += len;
    return len;
}

void Archive::WriteCounted(const void* bytes, int len) {
    // Room for the count and the bytes is secured together, so a failure never leaves a count
    // without its data.
    if (len < 0 || (!bytes && len > 0) || !MakeRoom(static_cast<int64_t>(len) + kNumberSize)) return;
    PutBigEndian(static_cast<uint32_t>(len), end_);
    end_ += kNumberSize;
    if (len > 0) std::memcpy(end_, bytes, static_cast<size_t>(len));
    end_ += len;
}

void Archive::WriteNumber(uint32_t number) {
    unsigned char bytes[kNumberSize];
    PutBigEndian(number, bytes);
    Write(bytes, kNumberSize);
}

int Archive::Read(void* destination, int len) {
    int count = len < Remaining() ? len : Remaining();
    if (count <= 0 || !destination) return 0;
    std::memcpy(destination, read_, static_cast<size_t>(count));
    read_ += count;
    return count;
}

bool Archive::ReadNumber(uint32_t* number) {
    *number = 0;
    // A tail of one to three bytes is not consumed, and Read can still fetch it.
    if (Remaining() < kNumberSize) return false;
    *number = GetBigEndian(read_);
    read_ += kNumberSize;
    return true;
}

// The read position never leaves the written bytes, so a length taken from a
// damaged archive cannot move it past the end.
int Archive::Seek(int offset, int origin) {
    if (!start_) return 0;
    const unsigned char* base = nullptr;
    switch (origin) {
    case kFromStart: base = start_; break;
    case kFromCurrent: base = read_; break;
    case kFromEnd: base = end_; break;
    default: return 0;
    }
    int64_t position = (base - start_) + static_cast<int64_t>(offset);
    // With 10 bytes written, an offset of -20 from the end lands on 0 and +5 on 10.
    if (position < 0) position = 0;
    if (position > Size()) position = Size();
    read_ = start_ + position;
    return static_cast<int>(position);
}

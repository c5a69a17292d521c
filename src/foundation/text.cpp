#include "foundation/text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/archive.h"

const char kEmptyText[] = "";

namespace {
constexpr int64_t kMaxCapacity = INT32_MAX - 1;  // room for the terminating zero
}  // namespace

Text::~Text() {
    Clear();
}

void Text::Clear() {
    std::free(data_);
    capacity_ = 0;
    data_ = nullptr;
    end_ = nullptr;
}

int Text::Grow(int n) {
    if (n < 0 || static_cast<int64_t>(capacity_) + n > kMaxCapacity) return 0;
    int length = Length();
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(capacity_) + static_cast<size_t>(n) + 1));
    if (!buffer) return 0;
    if (length > 0) std::memcpy(buffer, data_, static_cast<size_t>(length));
    std::free(data_);
    data_ = buffer;
    capacity_ += n;
    end_ = data_ + length;
    *end_ = '\0';
    return 1;
}

// Offset of bytes inside this text's own buffer, or -1 when they lie elsewhere.
// Bytes taken from the text itself must be found again after a grow moved them.
int Text::OwnOffset(const char* bytes) const {
    if (!data_) return -1;
    uintptr_t address = reinterpret_cast<uintptr_t>(bytes);
    uintptr_t start = reinterpret_cast<uintptr_t>(data_);
    uintptr_t limit = reinterpret_cast<uintptr_t>(end_);
    return address >= start && address <= limit ? static_cast<int>(address - start) : -1;
}

bool Text::Append(const char* bytes, int len) {
    if (len < 0 || (!bytes && len > 0)) return false;
    if (!data_) {
        if (!Grow(len)) return false;
    }
    int own = OwnOffset(bytes);
    while (capacity_ - Length() < len) {
        if (!Grow(kGrowStep)) return false;
    }
    if (own >= 0) bytes = data_ + own;
    if (len > 0) std::memmove(end_, bytes, static_cast<size_t>(len));
    end_ += len;
    *end_ = '\0';
    return true;
}

bool Text::Assign(const char* cstr) {
    if (!cstr) return false;
    if (cstr == data_) return true;
    int own = OwnOffset(cstr);
    if (own >= 0) {
        // A tail of the text itself: keep it by moving it to the front.
        int length = Length() - own;
        std::memmove(data_, cstr, static_cast<size_t>(length));
        end_ = data_ + length;
        *end_ = '\0';
        return true;
    }
    Clear();
    return AppendCStr(cstr);
}

bool Text::AppendCStr(const char* cstr) {
    if (!cstr) return false;
    size_t length = std::strlen(cstr);
    if (length > static_cast<size_t>(kMaxCapacity)) return false;
    return Append(cstr, static_cast<int>(length));
}

bool Text::Equals(const char* cstr) const {
    if (!data_ || !cstr) return false;
    return std::strcmp(data_, cstr) == 0;
}

void Text::Serialize(Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteCounted(data_, Length());
        return;
    }
    Clear();
    uint32_t length = 0;
    if (!archive.ReadNumber(&length) || length == 0) return;
    // A truncated archive yields the bytes that are there.
    int available = archive.Remaining();
    int take = length < static_cast<uint32_t>(available) ? static_cast<int>(length) : available;
    if (take == 0 || !Grow(take)) return;
    int copied = archive.Read(end_, take);
    end_ += copied;
    *end_ = '\0';
}

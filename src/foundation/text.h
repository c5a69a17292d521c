// Text: a growable byte string. A text that never held a buffer reads as "".
#pragma once

#include <cstdint>

#include "foundation/base_object.h"

// The one empty string that stands for every text without a buffer.
extern const char kEmptyText[];

class Text : public BaseObject {
public:
    static constexpr int kGrowStep = 1024;

    Text() = default;
    ~Text() override;

    void Clear();
    // Adds n bytes of room; 0, leaving the text unchanged, when allocation fails.
    int Grow(int n);
    // false, leaving the text unchanged, when the room could not be had.
    bool Append(const char* bytes, int len);
    bool Assign(const char* cstr);
    bool AppendCStr(const char* cstr);
    bool Equals(const char* cstr) const;

    // The zero-terminated string; "" while there is no buffer.
    const char* CStr() const { return data_ ? data_ : kEmptyText; }
    const char* Data() const { return data_; }
    int Length() const { return data_ ? static_cast<int>(end_ - data_) : 0; }
    int Capacity() const { return capacity_; }

    void Serialize(Archive& archive) override;

private:
    int OwnOffset(const char* bytes) const;

    int32_t capacity_ = 0;
    char* data_ = nullptr;
    char* end_ = nullptr;
};

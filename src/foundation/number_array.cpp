#include "foundation/number_array.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kFirstCapacity = 64;
}  // namespace

NumberArray::~NumberArray() {
    std::free(numbers_);
}

// The room at least doubles, so n positions copy fewer than 2n numbers in all.
bool NumberArray::Reserve(int count) {
    if (count <= capacity_) return true;
    int capacity = capacity_ < kFirstCapacity ? kFirstCapacity : capacity_;
    while (capacity < count) {
        if (capacity > INT32_MAX / 2) return false;
        capacity *= 2;
    }
    void* grown = std::realloc(numbers_, static_cast<size_t>(capacity) * sizeof *numbers_);
    if (grown == nullptr) return false;
    numbers_ = static_cast<int32_t*>(grown);
    capacity_ = capacity;
    return true;
}

bool NumberArray::Set(int i, int32_t value) {
    if (i < 0 || i == INT32_MAX || !Reserve(i + 1)) return false;
    if (i >= count_) {
        std::memset(numbers_ + count_, 0, static_cast<size_t>(i + 1 - count_) * sizeof *numbers_);
        count_ = i + 1;
    }
    numbers_[i] = value;
    return true;
}

// NumberArray: 32-bit numbers by position, 0 until set, with room that grows
// as positions are set. Nothing is lost when room cannot be had: the call says so.
#pragma once

#include <cstdint>

class NumberArray {
public:
    NumberArray() = default;
    ~NumberArray();
    NumberArray(const NumberArray&) = delete;
    NumberArray& operator=(const NumberArray&) = delete;

    // false when the room for position i could not be had.
    bool Set(int i, int32_t value);
    // Sets the position after the last one set.
    bool Push(int32_t value) { return Set(count_, value); }
    // 0 for a position never set.
    int32_t At(int i) const { return i >= 0 && i < count_ ? numbers_[i] : 0; }
    // One more than the last position set.
    int Count() const { return count_; }
    void Clear() { count_ = 0; }
    // Room for positions 0 to count - 1, so that setting them cannot fail; false
    // when it could not be had (nothing lost then).
    bool Reserve(int count);

private:

    int32_t* numbers_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

/*
 * Keeps line numbers in a zero-filled array that only Reserve enlarges; Set ignores an index
 * outside it, and At answers 0 there.
 */
#include "config/entry_lines.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kFirstCapacity = 64;
}  // namespace

EntryLines::~EntryLines() {
    std::free(lines_);
}

// The room at least doubles, so n entries copy fewer than 2n lines in all.
bool EntryLines::Reserve(int count) {
    if (count <= capacity_) return true;
    int capacity = capacity_ < kFirstCapacity ? kFirstCapacity : capacity_;
    while (capacity < count) {
        // Checked before doubling, which would overflow int: from 64 the capacity can reach 2^30
        // but no further.
        if (capacity > INT32_MAX / 2) return false;
        capacity *= 2;
    }
    // Zeroed, so that room reserved but not yet set reads as 0.
    int32_t* lines = static_cast<int32_t*>(std::calloc(static_cast<size_t>(capacity), sizeof(int32_t)));
    if (lines == nullptr) return false;
    if (capacity_ > 0) std::memcpy(lines, lines_, static_cast<size_t>(capacity_) * sizeof *lines);
    std::free(lines_);
    lines_ = lines;
    capacity_ = capacity;
    return true;
}

void EntryLines::Set(int i, int32_t line) {
    if (i >= 0 && i < capacity_) lines_[i] = line;
}

int32_t EntryLines::At(int i) const {
    return i >= 0 && i < capacity_ ? lines_[i] : 0;
}

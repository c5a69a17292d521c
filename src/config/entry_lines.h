// EntryLines: the line of the file that each stored entry was last set from,
// by entry number, kept in step with the reader's entry lists.
#pragma once

#include <cstdint>

class EntryLines {
public:
    EntryLines() = default;
    ~EntryLines();
    EntryLines(const EntryLines&) = delete;
    EntryLines& operator=(const EntryLines&) = delete;

    // Room for entries 0 to count - 1; false when it could not be had (nothing lost then).
    bool Reserve(int count);
    // Entry i, inside the room reserved.
    void Set(int i, int32_t line);
    // 0 outside the room reserved.
    int32_t At(int i) const;

private:
    int32_t* lines_ = nullptr;
    int capacity_ = 0;
};

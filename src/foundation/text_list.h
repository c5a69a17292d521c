// TextList: an ordered list of owned texts, each with an integer value.
// Reading past the end yields "" and 0, never a failure.
#pragma once

#include <cstdint>

#include "foundation/text.h"

class TextList : public BaseObject {
public:
    // Each growth adds this many slots, or as many as the list has when that is more.
    static constexpr int kGrowStep = 10;

    TextList() = default;
    ~TextList() override;

    void Clear();
    // Capacity + max(kGrowStep, capacity) slots; 0 when the arrays could not be
    // allocated (the list is unchanged).
    int Grow();
    // Takes ownership of item; false (item destroyed) when there was no room.
    bool Push(Text* item, int32_t value);
    // false when the text or its room could not be allocated (the list is unchanged).
    bool Add(const char* cstr, int32_t value);

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    // Entry i: the item, or the fallback text outside the list.
    const Text& At(int i) const;
    const char* CStr(int i) const { return At(i).CStr(); }
    int32_t Value(int i) const;
    // Replaces the text of entry i (inside the list only); false when it could not.
    bool SetText(int i, const char* cstr);
    void SetValue(int i, int32_t value);

    void Serialize(Archive& archive) override;

private:
    bool Contains(int i) const;
    bool LoadEntry(Archive& archive);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t* values_ = nullptr;
    Text** items_ = nullptr;
    Text fallback_;
};

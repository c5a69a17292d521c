/*
 * Keeps owned texts and their numbers in two parallel arrays, where one index names both halves of
 * an entry. New entries, added or loaded, go through Push, which has both arrays grown together
 * when they are full. Access by index is checked by Contains, so a bad index yields a fallback or
 * no change. Push refuses null, so Serialize can use the items below count_ unchecked.
 */
#include "foundation/text_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/archive.h"

TextList::~TextList() {
    Clear();
}

void TextList::Clear() {
    for (int i = 0; i < count_; ++i) delete items_[i];
    std::free(values_);
    std::free(items_);
    count_ = 0;
    capacity_ = 0;
    values_ = nullptr;
    items_ = nullptr;
}

// The list at least doubles, so n pushes copy fewer than 2n slots in all.
int TextList::Grow() {
    const int32_t step = capacity_ > kGrowStep ? capacity_ : kGrowStep;
    if (capacity_ > INT32_MAX - step) return 0;
    size_t slots = static_cast<size_t>(capacity_) + static_cast<size_t>(step);
    // Both new arrays are allocated before the old ones are freed, so a failure leaves the list as
    // it was.
    int32_t* values = static_cast<int32_t*>(std::calloc(slots, sizeof *values));
    Text** items = static_cast<Text**>(std::calloc(slots, sizeof *items));
    if (!values || !items) {
        std::free(values);
        std::free(items);
        return 0;
    }
    if (capacity_ > 0) {
        std::memcpy(values, values_, static_cast<size_t>(capacity_) * sizeof *values);
        std::memcpy(items, items_, static_cast<size_t>(capacity_) * sizeof *items);
    }
    std::free(values_);
    std::free(items_);
    values_ = values;
    items_ = items;
    capacity_ += step;
    return 1;
}

// Takes ownership of item even on failure: it is deleted when the list cannot grow, so the caller
// must not delete it after a false.
bool TextList::Push(Text* item, int32_t value) {
    if (!item) return false;
    if (capacity_ <= count_ && !Grow()) {
        delete item;
        return false;
    }
    items_[count_] = item;
    values_[count_] = value;
    ++count_;
    return true;
}

bool TextList::Add(const char* cstr, int32_t value) {
    Text* item = new (std::nothrow) Text;
    if (!item) return false;
    // A null cstr also ends here, since Assign refuses it.
    if (!item->Assign(cstr)) {
        delete item;
        return false;
    }
    return Push(item, value);
}

bool TextList::Contains(int i) const {
    return i >= 0 && i < count_ && items_[i];
}

const Text& TextList::At(int i) const {
    return Contains(i) ? *items_[i] : fallback_;
}

// Gives 0 for a bad index, the same as a stored 0; Contains tells them apart.
int32_t TextList::Value(int i) const {
    return Contains(i) ? values_[i] : 0;
}

bool TextList::SetText(int i, const char* cstr) {
    return Contains(i) && items_[i]->Assign(cstr);
}

void TextList::SetValue(int i, int32_t value) {
    if (Contains(i)) values_[i] = value;
}

// Stores the count, then each entry's value followed by its text. Loading replaces the contents
// and stops at the first entry that fails, keeping those before it.
void TextList::Serialize(Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteNumber(static_cast<uint32_t>(count_));
        for (int i = 0; i < count_; ++i) {
            archive.WriteNumber(static_cast<uint32_t>(values_[i]));
            items_[i]->Serialize(archive);
        }
        return;
    }
    Clear();
    uint32_t count = 0;
    if (!archive.ReadNumber(&count)) return;
    // Nothing is allocated from count itself, so a count larger than the data ends the loop once
    // an entry's numbers are missing.
    for (uint32_t i = 0; i < count; ++i) {
        if (!LoadEntry(archive)) return;
    }
}

// One entry: its value, its length and its bytes, taken at the read position.
// false, adding nothing, when the value or the length is missing; bytes cut
// short by the end of the archive yield the entry with the bytes that are there.
bool TextList::LoadEntry(Archive& archive) {
    uint32_t value = 0;
    uint32_t length = 0;
    if (!archive.ReadNumber(&value) || !archive.ReadNumber(&length)) return false;
    int available = archive.Remaining();
    // With a length of 10 and 4 bytes remaining, take is 4.
    int take = length < static_cast<uint32_t>(available) ? static_cast<int>(length) : available;
    Text* item = new (std::nothrow) Text;
    if (!item) return false;
    if (!item->Append(reinterpret_cast<const char*>(archive.ReadPosition()), take)) {
        delete item;
        return false;
    }
    // Append copied the bytes without moving the read position; this step brings it to the next
    // entry's value.
    archive.Seek(take, Archive::kFromCurrent);
    return Push(item, static_cast<int32_t>(value));
}

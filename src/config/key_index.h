// KeyIndex: finds the first entry of a key list that carries a given key,
// without scanning the list. The index holds entry numbers only; the texts stay
// in the list, which is passed to every call. Keys match byte for byte, or
// ignoring letter case for an index made so.
#pragma once

#include <cstdint>

#include "foundation/text_list.h"

enum class KeyCase {
    kMatches,  // "Task" and "task" are two keys
    kIgnored,  // "Task" and "task" are one
};

class KeyIndex {
public:
    explicit KeyIndex(KeyCase keyCase = KeyCase::kMatches) : keyCase_(keyCase) {}
    ~KeyIndex();
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    // The first entry of keys whose text equals key, or -1.
    int Find(const TextList& keys, const char* key) const;
    // Records entry of keys unless an earlier entry carries the same key, so
    // the index keeps naming the first one. Call it for every entry appended.
    void Note(const TextList& keys, int entry);
    // Starts loading the slot that a Find or Note of key would probe first,
    // without waiting for it; nothing else changes.
    void Prefetch(const char* key) const;

private:
    struct Slot {
        int32_t entry;  // -1 while the slot is free
        uint32_t hash;
    };

    int ScanFind(const TextList& keys, const char* key) const;
    uint32_t Hash(const char* key) const;
    bool Same(const Text& text, const char* key) const;
    bool GrowTo(int32_t slotCount);
    void GiveUp();

    KeyCase keyCase_;
    Slot* slots_ = nullptr;
    int32_t slotCount_ = 0;  // a power of two, or 0 before the first entry
    int32_t used_ = 0;
    // Set when the table could not grow: lookups scan the list from then on.
    bool scanning_ = false;
};

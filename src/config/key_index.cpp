/*
 * Finds the first entry of a list that carries a key, through a hash table with open addressing
 * and linear probing. Note fills the table one entry at a time and Find follows the same probe
 * path, so both need the same list, whose noted entries must keep their numbers and texts. When
 * the table cannot grow it is freed, and from then on Find scans the list from its start instead.
 */
#include "config/key_index.h"

#include <cstdlib>
#include <cstring>

#include "config/config_messages.h"
#include "foundation/ascii.h"

namespace {

unsigned char Folded(unsigned char c, KeyCase keyCase) {
    return keyCase == KeyCase::kIgnored ? static_cast<unsigned char>(AsciiUpper(static_cast<char>(c))) : c;
}

// FNV-1a over the key's bytes, each folded as the index compares it.
uint32_t HashKey(const char* key, KeyCase keyCase) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
        // Folding before hashing gives "Task" and "TASK" one hash when case is ignored; Find needs
        // that, since it compares hashes before texts.
        hash ^= static_cast<uint32_t>(Folded(*p, keyCase));
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

KeyIndex::~KeyIndex() {
    std::free(slots_);
}

uint32_t KeyIndex::Hash(const char* key) const {
    return HashKey(key, keyCase_);
}

// A text that never held a buffer matches no key, as Text::Equals has it.
bool KeyIndex::Same(const Text& text, const char* key) const {
    if (keyCase_ == KeyCase::kMatches) return text.Equals(key);
    return text.Data() != nullptr && EqualsIgnoringCase(text.Data(), key);
}

int KeyIndex::ScanFind(const TextList& keys, const char* key) const {
    for (int i = 0; i < keys.Count(); ++i) {
        if (Same(keys.At(i), key)) return i;
    }
    return -1;
}

int KeyIndex::Find(const TextList& keys, const char* key) const {
    if (scanning_) return ScanFind(keys, key);
    // Without slots there is nothing to probe, and the mask below would wrap to all ones.
    if (slotCount_ == 0) return -1;
    const uint32_t hash = Hash(key);
    const uint32_t mask = static_cast<uint32_t>(slotCount_) - 1u;
    for (uint32_t at = hash & mask;; at = (at + 1u) & mask) {
        const Slot& slot = slots_[at];
        // Entries are never removed one by one, so a free slot on the probe path proves the key
        // was not noted.
        if (slot.entry < 0) return -1;
        if (slot.hash == hash && Same(keys.At(slot.entry), key)) return slot.entry;
    }
}

void KeyIndex::Note(const TextList& keys, int entry) {
    if (scanning_) return;
    // Half full at most, so every probe meets a free slot.
    if ((used_ + 1) * 2 > slotCount_) {
        // With 8 slots a fourth entry still fits, while a fifth call doubles the table to 16. The
        // room is checked before the duplicate test, so a repeated key can cause growth too.
        const int32_t wanted = slotCount_ == 0 ? kKeyIndexInitialSlots : slotCount_ * 2;
        if (wanted > kKeyIndexMaxSlots || !GrowTo(wanted)) {
            GiveUp();
            return;
        }
    }
    const char* key = keys.CStr(entry);
    const uint32_t hash = Hash(key);
    const uint32_t mask = static_cast<uint32_t>(slotCount_) - 1u;
    for (uint32_t at = hash & mask;; at = (at + 1u) & mask) {
        Slot& slot = slots_[at];
        if (slot.entry < 0) {
            slot.entry = entry;
            slot.hash = hash;
            ++used_;
            return;
        }
        if (slot.hash == hash && Same(keys.At(slot.entry), key)) return;
    }
}

bool KeyIndex::GrowTo(int32_t slotCount) {
    Slot* grown = static_cast<Slot*>(std::malloc(sizeof(Slot) * static_cast<size_t>(slotCount)));
    if (grown == nullptr) return false;
    for (int32_t i = 0; i < slotCount; ++i) grown[i].entry = -1;
    const uint32_t mask = static_cast<uint32_t>(slotCount) - 1u;
    for (int32_t i = 0; i < slotCount_; ++i) {
        if (slots_[i].entry < 0) continue;
        // The stored hash places the entry anew without its text, and no keys are compared because
        // the old table holds each key once.
        uint32_t at = slots_[i].hash & mask;
        while (grown[at].entry >= 0) at = (at + 1u) & mask;
        grown[at] = slots_[i];
    }
    std::free(slots_);
    slots_ = grown;
    slotCount_ = slotCount;
    return true;
}

// The list still holds every key, so dropping the table loses no answers, only speed. Nothing
// clears scanning_ again.
void KeyIndex::GiveUp() {
    std::free(slots_);
    slots_ = nullptr;
    slotCount_ = 0;
    used_ = 0;
    scanning_ = true;
}

// A compiler builtin (GCC and Clang, the compilers of both builds), no system header.
void KeyIndex::Prefetch(const char* key) const {
    if (slotCount_ == 0) return;
    const uint32_t mask = static_cast<uint32_t>(slotCount_) - 1u;
    __builtin_prefetch(&slots_[Hash(key) & mask]);
}

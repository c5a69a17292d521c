// The nesting state of #if/#elif/#else/#endif during one load.
// Bit d of each mask belongs to level d (1 to 31; bit 0 is never used). An #if
// past level 31 is refused, yet counted, so that its own #endif closes it; its
// lines are skipped and its #elif and #else leave the open levels alone.
#pragma once

#include <cstdint>

class ConditionStack {
public:
    static constexpr int32_t kMaxDepth = 31;

    bool Push(bool skip);
    bool Set(bool skip);
    // A level, or the rest of one, whose condition could not be read: skipped
    // with every branch after it, as if a branch had been taken already. false
    // when the depth does not allow it, as for Push and Set.
    bool PushRefused();
    bool SetRefused();
    bool Pop();
    bool IsTaken() const;
    // The #else of the open level: after it, the level has no branch left. Levels
    // refused past kMaxDepth keep no such note.
    void NoteElse();
    bool HasElse() const;
    // Lines are skipped while any open level skips, or inside a refused level.
    bool Skipping() const { return skipMask_ != 0 || refusedDepth_ > 0; }

    int32_t Depth() const { return depth_; }
    uint32_t SkipMask() const { return skipMask_; }
    uint32_t TakenMask() const { return takenMask_; }

private:
    int32_t depth_ = 0;
    uint32_t skipMask_ = 0;
    uint32_t takenMask_ = 0;
    // Bit d: level d has had its #else.
    uint32_t elseMask_ = 0;
    // Levels refused beyond kMaxDepth that are still open.
    int32_t refusedDepth_ = 0;
};

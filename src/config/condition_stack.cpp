#include "config/condition_stack.h"

bool ConditionStack::Push(bool skip) {
    if (depth_ >= kMaxDepth) {
        if (refusedDepth_ < INT32_MAX) ++refusedDepth_;
        return false;
    }
    ++depth_;
    return Set(skip);
}

// Inside a refused level the chain belongs to that level: the open levels stay as they are.
bool ConditionStack::Set(bool skip) {
    if (refusedDepth_ > 0) return true;
    if (depth_ == 0) return false;
    const uint32_t bit = 1u << depth_;
    if (!skip && (takenMask_ & bit) == 0) {
        skipMask_ &= ~bit;
        takenMask_ |= bit;
    } else {
        skipMask_ |= bit;
    }
    return true;
}

bool ConditionStack::PushRefused() {
    return Push(true) && SetRefused();
}

bool ConditionStack::SetRefused() {
    if (refusedDepth_ > 0) return true;
    if (depth_ == 0) return false;
    const uint32_t bit = 1u << depth_;
    skipMask_ |= bit;
    takenMask_ |= bit;
    return true;
}

bool ConditionStack::Pop() {
    if (refusedDepth_ > 0) {
        --refusedDepth_;
        return true;
    }
    if (depth_ == 0) return false;
    --depth_;
    // Keeps bits 0 to depth_; depth_ is at most 30 here, so the shift stays in range.
    const uint32_t kept = (1u << (depth_ + 1)) - 1u;
    skipMask_ &= kept;
    takenMask_ &= kept;
    elseMask_ &= kept;
    return true;
}

void ConditionStack::NoteElse() {
    if (refusedDepth_ == 0 && depth_ > 0) elseMask_ |= 1u << depth_;
}

bool ConditionStack::HasElse() const {
    return refusedDepth_ == 0 && depth_ > 0 && (elseMask_ & (1u << depth_)) != 0;
}

bool ConditionStack::IsTaken() const {
    return depth_ > 0 && (takenMask_ & (1u << depth_)) != 0;
}

/*
 * Replaces the global allocation and release operators with ones built on malloc and free. Only
 * the nothrow forms of new pass through FailThisAllocation, which counts them and fails a chosen
 * one while an AllocationFaults object is armed. Releases all go to ReleaseBlock, which tells the
 * watcher before it frees. The state is global, so scopes of AllocationFaults must not overlap.
 */
#include "support/allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_countdown{0};
std::atomic<int> g_checked{0};
std::atomic<ReleaseWatcher> g_watcher{nullptr};

bool FailThisAllocation() {
    if (!g_armed.load()) return false;
    ++g_checked;
    // With failAt 2 the countdown goes 2, 1, 0: the second allocation fails and later ones pass.
    // With 0 it starts at -1 and goes on down, so none fails.
    return --g_countdown == 0;
}

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which callers would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}

// Releases go through a pointer the optimiser cannot see through: once operator
// delete is inlined, gcc would take free() of a block from operator new for a
// mismatched pair (-Wmismatched-new-delete), although both sides here are malloc's.
void ReleaseBlock(void* block) {
    ReleaseWatcher watcher = g_watcher.load();
    // The watcher runs before free, while the block can still be read.
    if (watcher && block) watcher(block);
    std::free(block);
}
void (*volatile g_release)(void*) = ReleaseBlock;

}  // namespace

AllocationFaults::AllocationFaults(int failAt) {
    g_checked = 0;
    g_countdown = failAt;
    // Armed last, so no allocation is counted against old values.
    g_armed = true;
}

AllocationFaults::~AllocationFaults() {
    g_armed = false;
}

int AllocationFaults::Checked() const {
    return g_checked.load();
}

ReleaseWatcher SetReleaseWatcher(ReleaseWatcher watcher) {
    return g_watcher.exchange(watcher);
}

void* operator new(std::size_t size) {
    void* block = Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return FailThisAllocation() ? nullptr : Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return FailThisAllocation() ? nullptr : Allocate(size);
}
void operator delete(void* block) noexcept {
    g_release(block);
}
void operator delete[](void* block) noexcept {
    g_release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    g_release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    g_release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    g_release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    g_release(block);
}

// The test program's allocation functions, replaced in every program that uses what
// this declares. The allocations that may fail ("new (std::nothrow)") can be made to
// fail on purpose, and each release can be watched; allocation and release always
// pair malloc and free.
#pragma once

// Counts, for one scope, the allocations that may fail, and fails the n-th of them
// (n > 0; none for 0).
class AllocationFaults {
public:
    explicit AllocationFaults(int failAt);
    ~AllocationFaults();
    AllocationFaults(const AllocationFaults&) = delete;
    AllocationFaults& operator=(const AllocationFaults&) = delete;

    int Checked() const;
};

// Called with every block released while it is in place (null: none); returns the one replaced.
using ReleaseWatcher = void (*)(void* block);
ReleaseWatcher SetReleaseWatcher(ReleaseWatcher watcher);

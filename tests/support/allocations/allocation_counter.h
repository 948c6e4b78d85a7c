#pragma once

#include <cstddef>

namespace tessel::test {

// Counts the allocations made through operator new on the thread that
// creates it, for as long as it lives: a test can check that a frame
// allocates nothing, or that a decoder does not allocate a large buffer
// before it knows the data are there. Counters do not nest.
//
// Counted by a replacement of every form of operator new (plain, array,
// nothrow, aligned), or, under a sanitizer whose runtime brings its own
// operator new, by the sanitizer's allocation hook (which counts malloc too).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long count() const { return _count; }
    // Size of the largest single allocation seen.
    size_t largest() const { return _largest; }

    // Called by the replaced operator new.
    void record(size_t size);

private:
    long _count = 0;
    size_t _largest = 0;
};

// A test that must decide where blocks come from and go (hand a freed block
// to the next allocation, say) takes over plain allocation and freeing: the
// hooks then do both, on every thread. Only where operator new is replaced
// (not under a sanitizer that brings its own); nullptr hooks restore the heap.
using AllocateHook = void* (*)(std::size_t size);
using FreeHook = void (*)(void* p);
bool allocationHooksAvailable();
void setAllocationHooks(AllocateHook allocate, FreeHook release);

}  // namespace tessel::test

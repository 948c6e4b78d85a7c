/*
 * Replaces the global operator new and delete so that every allocation goes through malloc and
 * free. While the calling thread has counting switched on, each allocation also bumps a shared
 * atomic counter. startCountingAllocations resets the counter and turns counting on for the
 * calling thread, and stopCountingAllocations turns it off and returns the total. Allocations on
 * other threads are not counted, because the flag is thread_local.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_countAllocations = false;
std::atomic<long> g_allocations{0};

void* allocate(std::size_t size) {
    if (t_countAllocations) ++g_allocations;
    // A zero-size request asks malloc for one byte, because operator new must return a usable
    // pointer even for size 0.
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    // The throwing forms turn a null from malloc into std::bad_alloc; the nothrow forms return the
    // null as it is.
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// Every delete form goes to free, matching the malloc in allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tessel {
namespace test {

void startCountingAllocations() {
    // Reset before the flag is set, so only allocations made after this call are counted.
    g_allocations = 0;
    t_countAllocations = true;
}

long stopCountingAllocations() {
    t_countAllocations = false;
    return g_allocations;
}

}  // namespace test
}  // namespace tessel

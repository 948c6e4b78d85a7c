/*
 * Counts heap allocations on the thread that owns an AllocationCounter, keeping how many there
 * were and the largest size requested. Under a sanitizer that brings its own allocator, counting
 * goes through the sanitizer's malloc hook, and the replaceable allocation hooks report that they
 * are unavailable. Otherwise the file replaces the global operator new and delete forms and counts
 * in the new path. There it forwards to an optional allocate or free hook and falls back to malloc
 * and free. On each thread, only the counter constructed most recently records, and only while it
 * lives.
 */
#include "support/allocations/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace tessel::test {
namespace {
// The counter that receives records on this thread; null means allocations are not counted.
thread_local AllocationCounter* t_counter = nullptr;
}  // namespace

// A newer counter takes over from an older one on the same thread.
AllocationCounter::AllocationCounter() { t_counter = this; }

AllocationCounter::~AllocationCounter() {
    // Clears the slot only if it still holds this counter, so destroying a replaced counter leaves
    // the newer one active.
    if (t_counter == this) t_counter = nullptr;
}

void AllocationCounter::record(size_t size) {
    ++_count;
    // Tracks the largest requested size, not the total.
    if (size > _largest) _largest = size;
}

}  // namespace tessel::test

// A sanitizer that links its own allocator in whole (clang's ThreadSanitizer
// and AddressSanitizer runtimes) defines operator new itself: a second
// definition would not link. There the allocator's hook counts instead; it
// sees every heap allocation of the thread, malloc included.
#if defined(__SANITIZE_THREAD__)
#define TESSEL_COUNT_WITH_SANITIZER_HOOK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TESSEL_COUNT_WITH_SANITIZER_HOOK 1
#endif
#endif

#if defined(TESSEL_COUNT_WITH_SANITIZER_HOOK)

#include <sanitizer/allocator_interface.h>

namespace tessel::test {
// The hooks cannot be replaced here, so setting them does nothing.
bool allocationHooksAvailable() { return false; }
void setAllocationHooks(AllocateHook, FreeHook) {}
}  // namespace tessel::test

namespace {

// The sanitizer calls this for every allocation, malloc included, and it only counts.
void onMalloc(const volatile void*, size_t size) {
    if (tessel::test::AllocationCounter* counter = tessel::test::t_counter) counter->record(size);
}

void onFree(const volatile void*) {}

// Installed during static initialisation; the result is stored only so that the call runs.
[[maybe_unused]] const bool s_hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

#else

#include <atomic>

namespace {

// Atomic, so hooks set on one thread are seen by allocations on other threads.
std::atomic<tessel::test::AllocateHook> g_allocateHook{nullptr};
std::atomic<tessel::test::FreeHook> g_freeHook{nullptr};

void* allocate(std::size_t size) {
    if (tessel::test::AllocationCounter* counter = tessel::test::t_counter) counter->record(size);
    // The count is taken first, then an installed allocate hook takes over the whole allocation.
    if (tessel::test::AllocateHook hook = g_allocateHook.load()) return hook(size);
    // A zero-byte request still asks malloc for one byte, because operator new must return a
    // unique pointer.
    return std::malloc(size ? size : 1);
}

void release(void* p) {
    // When a free hook is set, it takes the place of free.
    if (tessel::test::FreeHook hook = g_freeHook.load()) {
        hook(p);
        return;
    }
    std::free(p);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (tessel::test::AllocationCounter* counter = tessel::test::t_counter) counter->record(size);
    void* p = nullptr;
    // posix_memalign needs an alignment of at least sizeof(void*), so smaller requests are raised
    // to it; for example, 4 becomes 8 when pointers are 8 bytes.
    const std::size_t align = static_cast<std::size_t>(alignment) < sizeof(void*) ? sizeof(void*)
                                                                                  : static_cast<std::size_t>(alignment);
    // Aligned allocations skip the allocate hook and always come from posix_memalign, which
    // matches the aligned deletes below calling free directly.
    return posix_memalign(&p, align, size ? size : 1) == 0 ? p : nullptr;
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace tessel::test {
bool allocationHooksAvailable() { return true; }
void setAllocationHooks(AllocateHook allocate, FreeHook release) {
    g_freeHook = release;
    g_allocateHook = allocate;
}
}  // namespace tessel::test

// The throwing forms turn a null result into std::bad_alloc, and the nothrow forms return it
// unchanged.
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif

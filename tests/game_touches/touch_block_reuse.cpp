#include "touch_block_reuse.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "tessel/core/touch.h"

#if defined(__SANITIZE_THREAD__)
#define FLOOD_SANITIZER_OWNS_NEW 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define FLOOD_SANITIZER_OWNS_NEW 1
#endif
#endif

namespace {

enum class State { Idle, Watching, Watched, Held, HandingOut, HandedOut };

// Other threads (the texture loader, audio) allocate too: only the arming
// thread's allocations take part.
std::atomic<State> g_state{State::Idle};
std::atomic<void*> g_block{nullptr};
std::thread::id g_thread;

[[maybe_unused]] bool ours(std::size_t size) { return size == sizeof(tessel::Touch) && std::this_thread::get_id() == g_thread; }

[[maybe_unused]] void* onAllocate(std::size_t size) {
    const State state = g_state.load();
    if (state == State::HandingOut && ours(size)) {
        g_state = State::HandedOut;
        return g_block.exchange(nullptr);
    }
    void* p = std::malloc(size ? size : 1);
    if (state == State::Watching && p && ours(size)) {
        g_block = p;
        g_state = State::Watched;
    }
    return p;
}

[[maybe_unused]] void onFree(void* p) {
    if (p && g_state.load() == State::Watched && p == g_block.load()) {
        g_state = State::Held;
        return;
    }
    std::free(p);
}

}  // namespace

#if defined(FLOOD_SANITIZER_OWNS_NEW)

bool TouchBlockReuse::available() { return false; }

#else

bool TouchBlockReuse::available() { return true; }

namespace {

void* allocateOrThrow(std::size_t size) {
    if (void* p = onAllocate(size)) return p;
    throw std::bad_alloc();
}

// Aligned forms are never a touch's.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    void* p = nullptr;
    const std::size_t align = static_cast<std::size_t>(alignment) < sizeof(void*)
                                  ? sizeof(void*)
                                  : static_cast<std::size_t>(alignment);
    return posix_memalign(&p, align, size ? size : 1) == 0 ? p : nullptr;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return onAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return onAllocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept { onFree(p); }
void operator delete[](void* p) noexcept { onFree(p); }
void operator delete(void* p, std::size_t) noexcept { onFree(p); }
void operator delete[](void* p, std::size_t) noexcept { onFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { onFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { onFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif

TouchBlockReuse::TouchBlockReuse() {
    g_thread = std::this_thread::get_id();
    g_state = State::Idle;
    g_block = nullptr;
}

TouchBlockReuse::~TouchBlockReuse() {
    if (g_state.load() == State::Held || g_state.load() == State::HandingOut) std::free(g_block.exchange(nullptr));
    g_state = State::Idle;
    g_block = nullptr;
}

void TouchBlockReuse::watchNextTouch() {
    g_block = nullptr;
    g_state = State::Watching;
}

bool TouchBlockReuse::holdsFreedTouch() const { return g_state.load() == State::Held; }

void TouchBlockReuse::handToNextTouch() {
    if (g_state.load() == State::Held) g_state = State::HandingOut;
}

bool TouchBlockReuse::handedOut() const { return g_state.load() == State::HandedOut; }

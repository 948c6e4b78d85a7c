/*
 * Runs a small state machine inside the allocation hooks to make one touch's memory come back for
 * a later touch. `watchNextTouch` arms it, and the next allocation of `sizeof(tessel::Touch)` on
 * the constructing thread is recorded. When that block is freed, `onFree` keeps it instead of
 * releasing it. `handToNextTouch` then makes the next allocation of that size on that thread
 * return the kept block.
 */
#include "touch_block_reuse.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/allocations/allocation_counter.h"
#include "tessel/core/touch.h"

namespace {

// The states advance only in the order listed; the destructor and `watchNextTouch` reset them.
enum class State { Idle, Watching, Watched, Held, HandingOut, HandedOut };

// Other threads (the texture loader, audio) allocate too: only the arming
// thread's allocations take part.
std::atomic<State> g_state{State::Idle};
std::atomic<void*> g_block{nullptr};
std::thread::id g_thread;

// Matches on size and thread only, so any object of a touch's size allocated on this thread
// matches.
bool ours(std::size_t size) { return size == sizeof(tessel::Touch) && std::this_thread::get_id() == g_thread; }

// While handing out, the held block is returned without calling malloc. A zero-size request gets
// one byte so that it still yields a distinct pointer.
void* onAllocate(std::size_t size) {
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

// Only the watched block is kept. Once the state is Held, later frees pass straight to `free`.
void onFree(void* p) {
    if (p && g_state.load() == State::Watched && p == g_block.load()) {
        g_state = State::Held;
        return;
    }
    std::free(p);
}

}  // namespace

bool TouchBlockReuse::available() { return tessel::test::allocationHooksAvailable(); }

// The thread and state are set before the hooks go in, so the hooks never see a stale thread.
TouchBlockReuse::TouchBlockReuse() {
    g_thread = std::this_thread::get_id();
    g_state = State::Idle;
    g_block = nullptr;
    tessel::test::setAllocationHooks(onAllocate, onFree);
}

// The hooks come out first. A block still held is returned with `std::free`, since it came from
// malloc. A block already handed out is not freed here.
TouchBlockReuse::~TouchBlockReuse() {
    tessel::test::setAllocationHooks(nullptr, nullptr);
    if (g_state.load() == State::Held || g_state.load() == State::HandingOut) std::free(g_block.exchange(nullptr));
    g_state = State::Idle;
    g_block = nullptr;
}

void TouchBlockReuse::watchNextTouch() {
    g_block = nullptr;
    g_state = State::Watching;
}

bool TouchBlockReuse::holdsFreedTouch() const { return g_state.load() == State::Held; }

// Acts only from Held. Otherwise nothing changes and `handedOut` stays false.
void TouchBlockReuse::handToNextTouch() {
    if (g_state.load() == State::Held) g_state = State::HandingOut;
}

bool TouchBlockReuse::handedOut() const { return g_state.load() == State::HandedOut; }

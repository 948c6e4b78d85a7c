#include <atomic>
#include <cstdlib>
#include <new>

#include "audio_fixture.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/pcm_data.h"

// Counts every allocation in the whole process while a window is open: the
// main thread starting effects, the music's streaming thread refilling its
// ring, the libraries under them. Under a sanitizer, whose runtime brings its
// own allocator, its allocation hook counts (malloc included); otherwise a
// replacement of every form of operator new does.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
// When set, only the thread that set t_counter counts: effects start on the
// caller's thread, and the library's mixing thread allocates on its own
// schedule (more often on a loaded machine), which says nothing of ours.
std::atomic<bool> g_callerOnly{false};
thread_local bool t_counter = false;

void count() {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    if (g_callerOnly.load(std::memory_order_relaxed) && !t_counter) return;
    ++g_allocations;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSEL_AUDIO_COUNT_WITH_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TESSEL_AUDIO_COUNT_WITH_HOOK 1
#endif
#endif

#if defined(TESSEL_AUDIO_COUNT_WITH_HOOK)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                        void (*onFree)(const volatile void*));
namespace {
void onMalloc(const volatile void*, size_t) { count(); }
void onFree(const volatile void*) {}
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
// The hook also sees OpenAL Soft's own mallocs: one list entry per buffer
// queued on a streaming source, and now and then a larger voice table or a
// block of voice-change records when a source starts while the mixer lags
// (a loaded machine: up to 14 seen). The engine's code adds none; one of
// its own per start would be 1,280 and one per frame 40, far above this.
constexpr long kLibraryAllocationsPerEffectStart = 0;
constexpr long kLibraryAllowanceForEffects = 24;
constexpr long kLibraryAllocationsPerRefill = 1;
}  // namespace
#else
namespace {
const bool g_hooked = true;
constexpr long kLibraryAllocationsPerEffectStart = 0;
constexpr long kLibraryAllowanceForEffects = 0;
constexpr long kLibraryAllocationsPerRefill = 0;
void* allocate(std::size_t size) {
    count();
    return std::malloc(size ? size : 1);
}
void* allocateAligned(std::size_t size, std::align_val_t align) {
    count();
    std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = allocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = allocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace tessel::test {
namespace {

using SteadyStateAudio = AudioFixture;

TEST_F(SteadyStateAudio, StartingEffectsAllocatesNothing) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    AuSoundEngine* engine = manager->soundEngine();
    std::vector<uint8_t> blip(882, 0);
    ASSERT_TRUE(engine->loadBufferFromData(0, blip.data(), kAuFormatMono16, 882, 44100));
    for (int i = 0; i < 32; ++i) engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);  // every source holds it once
    ASSERT_TRUE(g_hooked);
    g_allocations = 0;
    t_counter = true;
    g_callerOnly = true;
    g_counting = true;
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 32; ++i) engine->playSound(0, 0, 1.0f + 0.01f * i, 0.5f, 0.9f, false);
        engine->pauseSound(engine->sourceName(frame % 32));
        engine->resumeSound(engine->sourceName(frame % 32));
    }
    g_counting = false;
    g_callerOnly = false;
    t_counter = false;
    EXPECT_LE(g_allocations.load(), 40 * 32 * kLibraryAllocationsPerEffectStart + kLibraryAllowanceForEffects);
}

TEST_F(SteadyStateAudio, StreamingMusicAllocatesNothingOfItsOwnPerRefill) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    // 0.25 s a pass: the ring is refilled several times a second.
    manager->playBackgroundMusic(audioData("tone.mp3"), true);
    ASSERT_TRUE(manager->isBackgroundMusicPlaying());
    sleepMs(300);
    ASSERT_TRUE(g_hooked);
    g_allocations = 0;
    g_counting = true;
    sleepMs(1000);
    g_counting = false;
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // About four refills a second, with room for a slow machine's catching up.
    EXPECT_LE(g_allocations.load(), 8 * kLibraryAllocationsPerRefill);
}

}  // namespace
}  // namespace tessel::test

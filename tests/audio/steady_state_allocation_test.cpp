#include <atomic>
#include <cstdlib>
#include <new>

#include "audio_fixture.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/pcm_data.h"

// Counts every allocation through operator new in the whole process while a
// window is open: the main thread starting effects, the music's streaming
// thread refilling its ring.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) ++g_allocations;
    return std::malloc(size ? size : 1);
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tessel::test {
namespace {

using SteadyStateAudio = AudioFixture;

TEST_F(SteadyStateAudio, EffectsAndStreamingMusicAllocateNothing) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    AuSoundEngine* engine = manager->soundEngine();
    std::vector<uint8_t> blip(882, 0);
    ASSERT_TRUE(engine->loadBufferFromData(0, blip.data(), kAuFormatMono16, 882, 44100));
    manager->playBackgroundMusic(audioData("tone.mp3"), true);  // 0.25 s: loops and refills often
    ASSERT_TRUE(manager->isBackgroundMusicPlaying());
    sleepMs(100);

    g_allocations = 0;
    g_counting = true;
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 32; ++i) engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        sleepMs(16);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

}  // namespace
}  // namespace tessel::test

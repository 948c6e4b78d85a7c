// Sound effects started in bursts, as a busy game does, and MP3 decoding
// through the engine measured against libmpg123 on its own.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mpg123.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tessel/audio/file_player.h"
#include "tessel/audio/mp3_decoder.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/audio/sound_engine.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"

namespace {

const bool kNullOutput = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// 32 overlapping effects started in each of 600 frames: every start cuts
// the oldest sound of the group. Reported per frame.
void BM_Start32EffectsPerFrameFor600Frames(benchmark::State& state) {
    tessel::AuSoundEngine* engine = tessel::AuSoundEngine::create();
    engine->retain();
    tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    if (!engine->functioning()) {
        state.SkipWithError("no OpenAL output");
        engine->release();
        return;
    }
    std::vector<uint8_t> blip(4410 * 2, 0);
    engine->loadBufferFromData(0, blip.data(), tessel::kAuFormatMono16, static_cast<int>(blip.size()), 44100);
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 600; ++frame)
            for (int i = 0; i < 32; ++i)
                benchmark::DoNotOptimize(engine->playSound(0, 0, 1.0f + i * 0.01f, (i % 3) - 1.0f, 0.8f, false));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine->stopAllSounds();
    }
    state.counters["per_frame_us"] = seconds * 1e6 / (600.0 * static_cast<double>(state.iterations()));
    engine->release();
}
BENCHMARK(BM_Start32EffectsPerFrameFor600Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

std::set<long> threadIds() {
    std::set<long> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ids.insert(std::strtol(entry->d_name, nullptr, 10));
        closedir(dir);
    }
    return ids;
}

// The processor time of another thread of this process, by its kernel id
// (the clock id Linux gives a thread's scheduler clock).
double threadCpuSeconds(long tid) {
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6);
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Music streamed for two seconds from a looping one-second MP3: the
// processor time of the player's streaming thread (decoding and refilling
// its ring), per second of music. Real time, OpenAL Soft's null output.
void BM_MusicStreamThreadCpuPerSecond(benchmark::State& state) {
    tessel::AuSoundEngine* engine = tessel::AuSoundEngine::create();
    engine->retain();
    tessel::Director::getInstance();
    tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    const std::string path = std::string(TESSEL_SOURCE_DIR) + "/tests/data/audio/second.mp3";
    double cpu = 0;
    for (auto _ : state) {
        const std::set<long> before = threadIds();
        tessel::AuFilePlayer player(path);
        long streamer = 0;
        for (long id : threadIds())
            if (!before.count(id)) streamer = id;
        if (player.error() || streamer == 0) {
            state.SkipWithError("no music player");
            break;
        }
        player.setNumberOfLoops(-1);
        player.prepare();
        const double start = threadCpuSeconds(streamer);
        player.play();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpu += threadCpuSeconds(streamer) - start;
        player.stop();
    }
    state.counters["stream_cpu_us_per_s"] = cpu * 1e6 / 2.0 / static_cast<double>(state.iterations());
    engine->release();
}
BENCHMARK(BM_MusicStreamThreadCpuPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 3-minute mono MP3 in memory: 180 copies of a one-second file without an
// info frame, which join into one valid stream.
const std::vector<uint8_t>& threeMinuteMp3() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/tests/data/audio/second.mp3", std::ios::binary);
        std::vector<uint8_t> one((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> all;
        for (int i = 0; i < 180; ++i) all.insert(all.end(), one.begin(), one.end());
        return all;
    }();
    return bytes;
}

std::size_t decodeWithEngine(const std::vector<uint8_t>& mp3) {
    tessel::PcmData pcm;
    tessel::decodeMp3(mp3.data(), mp3.size(), "three-minute.mp3", pcm);
    return pcm.samples.size();
}

std::size_t decodeWithMpg123Alone(const std::vector<uint8_t>& mp3) {
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_open_feed(h);
    std::vector<uint8_t> out(64 * 1024);
    std::size_t total = 0;
    size_t done = 0;
    int result = mpg123_decode(h, mp3.data(), mp3.size(), out.data(), out.size(), &done);
    total += done;
    while (result != MPG123_ERR && result != MPG123_NEED_MORE) {
        result = mpg123_decode(h, nullptr, 0, out.data(), out.size(), &done);
        total += done;
    }
    mpg123_delete(h);
    return total;
}

void BM_DecodeThreeMinuteMp3WithEngine(benchmark::State& state) {
    const auto& mp3 = threeMinuteMp3();
    for (auto _ : state) benchmark::DoNotOptimize(decodeWithEngine(mp3));
}
BENCHMARK(BM_DecodeThreeMinuteMp3WithEngine)->Unit(benchmark::kMillisecond);

void BM_DecodeThreeMinuteMp3WithMpg123Alone(benchmark::State& state) {
    const auto& mp3 = threeMinuteMp3();
    for (auto _ : state) benchmark::DoNotOptimize(decodeWithMpg123Alone(mp3));
}
BENCHMARK(BM_DecodeThreeMinuteMp3WithMpg123Alone)->Unit(benchmark::kMillisecond);

// Both in one loop; the counter "ratio" is engine time over mpg123 time.
void BM_DecodeThreeMinuteMp3Ratio(benchmark::State& state) {
    const auto& mp3 = threeMinuteMp3();
    double engineSeconds = 0, aloneSeconds = 0;
    std::size_t engineBytes = 0, aloneBytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engineBytes = decodeWithEngine(mp3);
        auto t1 = std::chrono::steady_clock::now();
        aloneBytes = decodeWithMpg123Alone(mp3);
        auto t2 = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        aloneSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = aloneSeconds > 0 ? engineSeconds / aloneSeconds : 0;
    state.counters["seconds_of_audio"] = static_cast<double>(engineBytes) / 2 / 22050;
    state.counters["same_length"] = engineBytes == aloneBytes ? 1 : 0;
}
BENCHMARK(BM_DecodeThreeMinuteMp3Ratio)->Unit(benchmark::kMillisecond);

}  // namespace

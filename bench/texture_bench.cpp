// Texture uploads and the texture cache's synchronous and asynchronous loads,
// on Mesa's off-screen OpenGL ES 2.0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/support/png_writer.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/scheduler.h"
#include "tessel/platform/linux/egl_context.h"
#include "tessel/renderer/gl_program_cache.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace {

using namespace tessel;

constexpr int kFileCount = 64;
constexpr int kFileSize = 128;

// A context with the GPU's limits gathered.
struct GLSetup {
    EglContext context;
    bool ok = context.init(16, 16);
    GLSetup() {
        GLStateCache::reset();
        if (!ok) return;
        Configuration::getInstance()->gatherGPUInfo();
        // Every texture takes the built-in program; build them untimed.
        GLProgramCache::getInstance();
    }
    ~GLSetup() {
        GLProgramCache::destroyInstance();
        Configuration::destroyInstance();
        AutoreleasePoolStack::destroyInstance();
        GLStateCache::reset();
    }
};

// `count` PNG files of kFileSize² RGBA pixels with varied content, so
// that decoding does real work.
struct PngFiles {
    std::vector<std::string> paths;
    explicit PngFiles(int count = kFileCount) {
        std::vector<uint8_t> pixels(static_cast<size_t>(kFileSize) * kFileSize * 4);
        for (int f = 0; f < count; ++f) {
            uint32_t seed = 2166136261u ^ static_cast<uint32_t>(f);
            for (size_t i = 0; i < pixels.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                pixels[i] = static_cast<uint8_t>((i / 4 % kFileSize) * 2 + (seed >> 28));
            }
            paths.push_back(bench::tempPath("image" + std::to_string(f) + ".png"));
            testing::writePng(paths.back(), kFileSize, kFileSize, 4, pixels);
        }
    }
};

// 256 textures of 256 × 256 RGBA8888 uploaded and released.
void BM_Upload256TexturesRGBA8888(benchmark::State& state) {
    GLSetup gl;
    if (!gl.ok) return state.SkipWithError("no GL context");
    const std::vector<uint8_t> pixels = testing::solidRgba(256, 256, 200, 100, 50, 255);
    std::vector<Texture2D*> textures(256);
    for (auto _ : state) {
        for (Texture2D*& texture : textures) {
            texture = new Texture2D();
            texture->initFromData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                  Texture2D::PixelFormat::RGBA8888, 256, 256, Size(256, 256));
        }
        glFinish();
        for (Texture2D* texture : textures) texture->release();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Upload256TexturesRGBA8888)->Unit(benchmark::kMillisecond);

// 64 PNG files loaded through the cache on the main thread: decode and upload.
void BM_CacheLoad64PngSync(benchmark::State& state) {
    GLSetup gl;
    if (!gl.ok) return state.SkipWithError("no GL context");
    PngFiles files;
    auto* cache = new TextureCache();
    for (auto _ : state) {
        for (const std::string& path : files.paths) {
            if (!cache->addImage(path)) return state.SkipWithError("load failed");
        }
        state.PauseTiming();
        cache->removeAllTextures();
        state.ResumeTiming();
    }
    cache->release();
    FileUtils::destroyInstance();
    state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_CacheLoad64PngSync)->Unit(benchmark::kMillisecond);

// `count` files asked for at once in the background: the loader thread
// decodes while the main thread runs frames (scheduler steps, without frame
// pacing) that each upload at most one texture; timed until the last
// callback.
void loadInBackground(benchmark::State& state, int count) {
    GLSetup gl;
    if (!gl.ok) return state.SkipWithError("no GL context");
    PngFiles files(count);
    Director* director = Director::getInstance();
    TextureCache* cache = director->getTextureCache();
    for (auto _ : state) {
        int answered = 0;
        for (const std::string& path : files.paths) {
            cache->addImageInBackground(path, [&answered](Texture2D* t) { answered += t ? 1 : 0; });
        }
        while (cache->getPendingCount() > 0) {
            director->getScheduler()->update(1.0f / 60);
        }
        if (answered != count) return state.SkipWithError("load failed");
        state.PauseTiming();
        cache->removeAllTextures();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    director->purgeDirector();
    state.SetItemsProcessed(state.iterations() * count);
}

// The 64 files of the synchronous load, in the background.
void BM_CacheLoad64PngAsync(benchmark::State& state) { loadInBackground(state, kFileCount); }
BENCHMARK(BM_CacheLoad64PngAsync)->Unit(benchmark::kMillisecond);

// 100 such files in the background.
void BM_CacheLoad100PngAsync(benchmark::State& state) { loadInBackground(state, 100); }
BENCHMARK(BM_CacheLoad100PngAsync)->Unit(benchmark::kMillisecond);

}  // namespace

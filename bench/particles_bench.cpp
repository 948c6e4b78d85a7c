// A 10,000-particle system stepped and drawn for 600 frames on Mesa's
// off-screen OpenGL ES 2.0, through the director's whole frame (update,
// visit, one quad command, the renderer's batching and draw). glFinish ends
// each frame so that rasterising counts too. Gravity mode with spreads, a
// seeded random engine, steady emission.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "support/particle_fountain.h"
#include "tessel/content/particle_system_quad.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/string_utils.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"

namespace {

using namespace tessel;

constexpr int kParticles = 10000;
constexpr int kFrames = 600;

void BM_Particles600Frames(benchmark::State& state) {
    GLContextAttributes attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createHeadless("particles bench", 480, 320);
    if (!view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    GLStateCache::reset();
    Director* director = Director::getInstance();
    // Every frame is 1/60 s long whatever the wall clock says, so each run
    // simulates the same ten seconds.
    int64_t microseconds = 0;
    director->setClock([&microseconds](ClockTime& now) {
        microseconds += 16667;
        now.seconds = microseconds / 1000000;
        now.microseconds = microseconds % 1000000;
        return true;
    });
    director->setGLView(view);

    std::vector<unsigned char> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) pixels.insert(pixels.end(), {255, 255, 255, uint8_t(255 - 20 * (x + y))});
    }
    auto* image = new Image();
    image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, false);
    Texture2D* texture = director->getTextureCache()->addImage(image, "particles bench spark");
    image->release();

    for (auto _ : state) {
        state.PauseTiming();
        getRandomEngine().seed(1);
        Scene* scene = Scene::create();
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(kParticles);
        system->setTexture(texture);
        tessel::bench::makeFountain(system, static_cast<float>(kParticles));
        system->setStartColor(ColorRGBAFloat(1, 0.6f, 0.2f, 1));
        system->setStartColorVar(ColorRGBAFloat(0, 0.2f, 0.2f, 0));
        system->setEndColor(ColorRGBAFloat(0.4f, 0.1f, 0.1f, 0));
        system->setBlendAdditive(true);
        scene->addChild(system);
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        director->mainLoop();
        glFinish();
        state.ResumeTiming();

        long live = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            director->mainLoop();
            live += system->getParticleCount();
        }
        glFinish();
        state.counters["mean_live"] = static_cast<double>(live) / kFrames;
    }
    director->end();
    director->mainLoop();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    Configuration::destroyInstance();
}
BENCHMARK(BM_Particles600Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

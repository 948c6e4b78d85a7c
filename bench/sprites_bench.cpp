// One director frame of N moving sprites cut from one sheet, on Mesa's
// off-screen OpenGL ES 2.0: every sprite moves, then the frame visits the
// scene, batches the quads and draws them. glFinish ends each frame so that
// the software rasteriser's share is counted too. Two layouts: standalone
// sprites (the renderer merges their quad commands) and one sprite batch
// node (its atlas is drawn as one batch command). The counter draw_calls is
// the glDrawElements calls of one frame. The "NoFill" variants draw into a
// one-pixel viewport: the engine's work and Mesa's vertex processing stay,
// the rasteriser's fill almost disappears, which isolates what the engine
// costs.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"
#include "tessel/scene/sprite_frame.h"

namespace {

using namespace tessel;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr int kFrameSide = 16;  // pixels; the sheet holds 4 x 4 frames

// A director drawing into a headless view, with a 64 x 64 sheet of sixteen
// differently coloured 16 x 16 frames.
struct Stage {
    Stage() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("sprites bench", kViewWidth, kViewHeight);
        if (!view) return;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);

        const int side = kFrameSide * 4;
        std::vector<unsigned char> pixels;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int cell = (y / kFrameSide) * 4 + x / kFrameSide;
                const unsigned char rgba[4] = {static_cast<unsigned char>(cell * 16), static_cast<unsigned char>(x * 4),
                                               static_cast<unsigned char>(y * 4), 255};
                pixels.insert(pixels.end(), rgba, rgba + 4);
            }
        }
        auto* image = new Image();
        image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, true);
        sheet = Director::getInstance()->getTextureCache()->addImage(image, "sprites bench sheet");
        image->release();
        for (int i = 0; i < 16; ++i) {
            const Rect rect(static_cast<float>((i % 4) * kFrameSide), static_cast<float>((i / 4) * kFrameSide),
                            kFrameSide, kFrameSide);
            SpriteFrame* frame = SpriteFrame::create(sheet, rect, false, Vec2(), Size(kFrameSide, kFrameSide));
            frame->retain();
            frames.push_back(frame);
        }
    }
    ~Stage() {
        for (SpriteFrame* frame : frames) frame->release();
        frames.clear();
        if (view) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Configuration::destroyInstance();
    }

    GLViewImpl* view = nullptr;
    Texture2D* sheet = nullptr;
    std::vector<SpriteFrame*> frames;
};

struct Mover {
    uint32_t seed = 2463534242u;
    uint32_t next() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
};

void runFrames(benchmark::State& state, bool batched, bool onePixelViewport) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    const int count = static_cast<int>(state.range(0));
    Scene* scene = Scene::create();
    Node* parent = scene;
    if (batched) {
        SpriteBatchNode* batch = SpriteBatchNode::createFromTexture(stage.sheet, count);
        scene->addChild(batch);
        parent = batch;
    }
    std::vector<Sprite*> sprites;
    std::vector<Vec2> bases;
    sprites.reserve(static_cast<size_t>(count));
    bases.reserve(static_cast<size_t>(count));
    Mover mover;
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createFromFrame(stage.frames[static_cast<size_t>(i) % stage.frames.size()]);
        bases.emplace_back(static_cast<float>(mover.next() % kViewWidth), static_cast<float>(mover.next() % kViewHeight));
        sprite->setPosition(bases.back());
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    director->runWithScene(scene);
    director->mainLoop();
    if (onePixelViewport) glViewport(0, 0, 1, 1);
    director->mainLoop();
    glFinish();

    Renderer* renderer = director->getRenderer();
    long drawCalls = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Each sprite drifts along its own direction and wraps around the
        // window, so the whole set stays on screen.
        for (size_t i = 0; i < sprites.size(); ++i) {
            const Vec2& base = bases[i];
            const float dx = static_cast<float>(frame) * static_cast<float>(i % 7 + 1) * 0.25f;
            const float dy = static_cast<float>(frame) * static_cast<float>(i % 5 + 1) * 0.25f;
            sprites[i]->setPosition(std::fmod(base.x + dx, static_cast<float>(kViewWidth)),
                                    std::fmod(base.y + dy, static_cast<float>(kViewHeight)));
        }
        director->mainLoop();
        glFinish();
        drawCalls = renderer->getDrawnBatches();
    }
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["sprites"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SpriteFrameStandalone(benchmark::State& state) { runFrames(state, false, false); }
void BM_SpriteFrameBatchNode(benchmark::State& state) { runFrames(state, true, false); }
void BM_SpriteFrameStandaloneNoFill(benchmark::State& state) { runFrames(state, false, true); }
void BM_SpriteFrameBatchNodeNoFill(benchmark::State& state) { runFrames(state, true, true); }

#define SPRITE_COUNTS Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_SpriteFrameStandalone)->SPRITE_COUNTS;
BENCHMARK(BM_SpriteFrameBatchNode)->SPRITE_COUNTS;
BENCHMARK(BM_SpriteFrameStandaloneNoFill)->SPRITE_COUNTS;
BENCHMARK(BM_SpriteFrameBatchNodeNoFill)->SPRITE_COUNTS;

}  // namespace

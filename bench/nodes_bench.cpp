// Director frames of the heavier 2D nodes on Mesa's off-screen OpenGL ES 2.0,
// each ended with glFinish so that the rasteriser's share counts too:
// - a draw node of 2,000 outlined polygons cleared and redrawn every frame
//   (appending, one upload, one draw call);
// - a 1024 x 768 render texture filled every frame from 1,000 sprites (the
//   off-screen pass with its group, then the texture shown on screen);
// - five 256 x 256 render textures filled every frame by passes nested
//   inside each other outside the frame's draw, 100 sprites each at a
//   positive global order (each pass drawn at its end, innermost first).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <array>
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
#include "tessel/scene/draw_node.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace {

using namespace tessel;

constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;

// A director drawing into a headless view of the render texture's size.
struct Stage {
    Stage() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("nodes bench", kViewWidth, kViewHeight);
        if (!view) return;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);
    }
    ~Stage() {
        if (view) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Configuration::destroyInstance();
    }
    GLViewImpl* view = nullptr;
};

void BM_DrawNodeRedrawnEveryFrame(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    const int polygons = static_cast<int>(state.range(0));
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create();
    scene->addChild(node);
    director->runWithScene(scene);

    const ColorRGBAFloat fill(0.2f, 0.6f, 0.9f, 1.0f);
    const ColorRGBAFloat border(1.0f, 1.0f, 1.0f, 1.0f);
    int frame = 0;
    auto redraw = [&] {
        node->clear();
        for (int i = 0; i < polygons; ++i) {
            // Hexagons of side 8 scattered over the window, drifting per frame.
            const float cx = std::fmod(static_cast<float>(i * 37 + frame), static_cast<float>(kViewWidth));
            const float cy = std::fmod(static_cast<float>(i * 53 + frame), static_cast<float>(kViewHeight));
            std::array<Vec2, 6> hexagon;
            for (int k = 0; k < 6; ++k) {
                const float angle = static_cast<float>(k) * 1.0471976f;
                hexagon[static_cast<size_t>(k)] = Vec2(cx + 8.0f * std::cos(angle), cy + 8.0f * std::sin(angle));
            }
            node->drawPolygon(hexagon.data(), 6, fill, 1.0f, border);
        }
    };
    redraw();
    director->mainLoop();
    glFinish();

    for (auto _ : state) {
        ++frame;
        redraw();
        director->mainLoop();
        glFinish();
    }
    state.counters["vertices"] = node->getVertexCount();
    state.counters["draw_calls"] = static_cast<double>(director->getRenderer()->getDrawnBatches());
    state.SetItemsProcessed(state.iterations() * polygons);
}

void BM_RenderTextureFilledFromSprites(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    const int count = static_cast<int>(state.range(0));

    std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    auto* image = new Image();
    image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, true);
    Texture2D* texture = director->getTextureCache()->addImage(image, "nodes bench sprite");
    image->release();

    // The sprites are drawn only into the texture, which is what the screen shows.
    Node* content = Node::create();
    content->retain();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createFromTexture(texture);
        content->addChild(sprite);
        sprites.push_back(sprite);
    }
    Scene* scene = Scene::create();
    RenderTexture* target = RenderTexture::create(kViewWidth, kViewHeight);
    target->setPosition(kViewWidth / 2.0f, kViewHeight / 2.0f);
    scene->addChild(target);
    director->runWithScene(scene);

    int frame = 0;
    auto fill = [&] {
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setPosition(std::fmod(static_cast<float>(i * 41 + frame), static_cast<float>(kViewWidth)),
                                    std::fmod(static_cast<float>(i * 29 + frame), static_cast<float>(kViewHeight)));
        }
        target->beginWithClear(0, 0, 0, 1);
        content->visit();
        target->end();
    };
    fill();
    director->mainLoop();
    glFinish();

    for (auto _ : state) {
        ++frame;
        fill();
        director->mainLoop();
        glFinish();
    }
    content->release();
    state.counters["sprites"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}

// Five passes nested outside the frame's draw, then the frame. Not inlined,
// so that an instruction count can be limited to it
// (callgrind --toggle-collect) and divided by its calls.
__attribute__((noinline)) void nestedPassesFrame(const std::vector<RenderTexture*>& targets,
                                                 const std::vector<Node*>& contents) {
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i]->beginWithClear(0, 0, 0, 1);
        contents[i]->visit();
    }
    for (size_t i = targets.size(); i-- > 0;) targets[i]->end();
    Director::getInstance()->mainLoop();
    glFinish();
}

void BM_RenderTextureNestedPasses(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    const int perPass = static_cast<int>(state.range(0));
    constexpr int kPasses = 5;
    constexpr int kSide = 256;

    std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    auto* image = new Image();
    image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, true);
    Texture2D* texture = director->getTextureCache()->addImage(image, "nested passes sprite");
    image->release();

    Scene* scene = Scene::create();
    std::vector<RenderTexture*> targets;
    std::vector<Node*> contents;
    for (int pass = 0; pass < kPasses; ++pass) {
        RenderTexture* target = RenderTexture::create(kSide, kSide);
        target->retain();
        targets.push_back(target);
        Node* content = Node::create();
        content->retain();
        for (int i = 0; i < perPass; ++i) {
            Sprite* sprite = Sprite::createFromTexture(texture);
            sprite->setPosition(static_cast<float>((i * 41 + pass * 13) % kSide),
                                static_cast<float>((i * 29 + pass * 7) % kSide));
            // Spread over the positive list, so that its sort has work.
            sprite->setGlobalZOrder(static_cast<float>(1 + (i * 7) % 13));
            content->addChild(sprite);
        }
        contents.push_back(content);
    }
    targets[0]->setPosition(kSide / 2.0f, kSide / 2.0f);
    scene->addChild(targets[0]);
    director->runWithScene(scene);
    nestedPassesFrame(targets, contents);
    nestedPassesFrame(targets, contents);

    for (auto _ : state) nestedPassesFrame(targets, contents);
    for (RenderTexture* target : targets) target->release();
    for (Node* content : contents) content->release();
    state.counters["sprites"] = kPasses * perPass;
    state.SetItemsProcessed(state.iterations() * kPasses * perPass);
}

BENCHMARK(BM_DrawNodeRedrawnEveryFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextureFilledFromSprites)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextureNestedPasses)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

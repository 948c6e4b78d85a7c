// Director frames of the heavier 2D nodes on Mesa's off-screen OpenGL ES 2.0,
// each ended with glFinish so that the rasteriser's share counts too:
// - a draw node of 2,000 outlined polygons cleared and redrawn every frame
//   (appending, one upload, one draw call);
// - a 1024 x 768 render texture filled every frame from 1,000 sprites (the
//   off-screen pass with its group, then the texture shown on screen);
// - five 256 x 256 render textures filled every frame by passes nested
//   inside each other outside the frame's draw, 100 sprites each at a
//   positive global order (each pass drawn at its end, innermost first);
// - 64 x 64 render textures shown in the scene, each filled every frame by a
//   pass made during the frame's draw (a node's visit), 10 sprites a pass:
//   one render texture, and twenty;
// - a 16 x 16 render texture filled and saved as a PNG every frame from a
//   scheduler callback (read at once, written by the frame's render, its
//   callback told once the frame has drawn everything).
// The timed frames of the last three run in a function that is never
// inlined, so that an instruction count can be limited to it (callgrind
// --toggle-collect) and divided by its calls; warm-up frames run outside.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/scheduler.h"
#include "support/temp_dir.h"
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

constexpr int kShownSide = 64;
constexpr int kSpritesAPass = 10;

Texture2D* spriteTexture() {
    std::vector<unsigned char> pixels(8 * 8 * 4, 200);
    auto* image = new Image();
    image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, true);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "render texture bench sprite");
    image->release();
    return texture;
}

// Fills its render texture with its content as the frame's draw visits it.
class FilledInTheDraw : public Node {
public:
    static FilledInTheDraw* create(RenderTexture* target, Node* content) {
        auto* node = new FilledInTheDraw(target, content);
        node->init();
        node->autorelease();
        return node;
    }
    ~FilledInTheDraw() override { _content->release(); }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        _target->beginWithClear(0, 0, 0, 1);
        _content->visit();
        _target->end();
        Node::visit(renderer, parentTransform, parentFlags);
    }
    using Node::visit;

private:
    FilledInTheDraw(RenderTexture* target, Node* content) : _target(target), _content(content) {
        _content->retain();
    }
    RenderTexture* _target;
    Node* _content;
};

// One timed frame of the benchmarks below.
__attribute__((noinline)) void countedFrame() {
    Director::getInstance()->mainLoop();
    glFinish();
}

void BM_RenderTexturePassesInTheDraw(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    const int count = static_cast<int>(state.range(0));
    Texture2D* texture = spriteTexture();
    Scene* scene = Scene::create();
    for (int i = 0; i < count; ++i) {
        RenderTexture* target = RenderTexture::create(kShownSide, kShownSide);
        target->setPosition(static_cast<float>(kShownSide / 2 + (i * 67) % (kViewWidth - kShownSide)),
                            static_cast<float>(kShownSide / 2 + (i * 43) % (kViewHeight - kShownSide)));
        Node* content = Node::create();
        for (int k = 0; k < kSpritesAPass; ++k) {
            Sprite* sprite = Sprite::createFromTexture(texture);
            sprite->setPosition(static_cast<float>((k * 13) % kShownSide), static_cast<float>((k * 29) % kShownSide));
            content->addChild(sprite);
        }
        scene->addChild(FilledInTheDraw::create(target, content));
        scene->addChild(target);
    }
    director->runWithScene(scene);
    for (int warm = 0; warm < 3; ++warm) {
        director->mainLoop();
        glFinish();
    }
    for (auto _ : state) countedFrame();
    state.counters["render_textures"] = count;
}

void BM_RenderTextureSavedEveryFrame(benchmark::State& state) {
    Stage stage;
    if (!stage.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Director* director = Director::getInstance();
    FileUtils::getInstance()->setWritablePath(tessel::bench::tempDir());
    Texture2D* texture = spriteTexture();
    RenderTexture* target = RenderTexture::create(16, 16);
    target->retain();
    Node* content = Node::create();
    content->retain();
    for (int k = 0; k < kSpritesAPass; ++k) {
        Sprite* sprite = Sprite::createFromTexture(texture);
        sprite->setPosition(static_cast<float>(k), static_cast<float>(k));
        content->addChild(sprite);
    }
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    long heard = 0;
    const RenderTexture::SaveCallback callback = [&heard](RenderTexture*, const std::string&) { ++heard; };
    int anchor = 0;
    director->getScheduler()->schedule(
        [&](float) {
            target->beginWithClear(0, 0, 0, 1);
            content->visit();
            target->end();
            target->saveToFile("frame.png", RenderTexture::ImageFormat::PNG, true, callback);
        },
        &anchor, 0.0f, false, "save every frame");
    for (int warm = 0; warm < 3; ++warm) {
        director->mainLoop();
        glFinish();
    }
    for (auto _ : state) countedFrame();
    director->getScheduler()->unscheduleAllForTarget(&anchor);
    state.counters["heard"] = static_cast<double>(heard);
    target->release();
    content->release();
}

BENCHMARK(BM_DrawNodeRedrawnEveryFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextureFilledFromSprites)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextureNestedPasses)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTexturePassesInTheDraw)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextureSavedEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();


}  // namespace

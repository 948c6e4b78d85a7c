// Director frames of render textures on Mesa's off-screen OpenGL ES 2.0,
// each ended with glFinish:
// - render textures shown in the scene, each filled every frame by a pass
//   made during the frame's draw (a node's visit), 10 sprites a pass: one
//   render texture, and twenty;
// - a 16 x 16 render texture filled and saved as a PNG every frame from a
//   scheduler callback (read at once, written by the frame's render, its
//   callback told once the frame has drawn everything).
// Each timed frame runs in a function that is never inlined, so that an
// instruction count can be limited to it (callgrind --toggle-collect) and
// divided by its calls; the warm-up frames run outside it.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/gl_view.h"
#include "tessel/core/scheduler.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

namespace {

using namespace tessel;

constexpr int kViewWidth = 480;
constexpr int kViewHeight = 320;
constexpr int kSide = 64;
constexpr int kSpritesAPass = 10;

struct Stage {
    Stage() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("render texture bench", kViewWidth, kViewHeight);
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

__attribute__((noinline)) void passesInTheDrawFrame() {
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
        RenderTexture* target = RenderTexture::create(kSide, kSide);
        target->setPosition(static_cast<float>(kSide / 2 + (i * 67) % (kViewWidth - kSide)),
                            static_cast<float>(kSide / 2 + (i * 43) % (kViewHeight - kSide)));
        Node* content = Node::create();
        for (int k = 0; k < kSpritesAPass; ++k) {
            Sprite* sprite = Sprite::createFromTexture(texture);
            sprite->setPosition(static_cast<float>((k * 13) % kSide), static_cast<float>((k * 29) % kSide));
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
    for (auto _ : state) passesInTheDrawFrame();
    state.counters["render_textures"] = count;
}

__attribute__((noinline)) void savedEveryFrameFrame() {
    Director::getInstance()->mainLoop();
    glFinish();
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
    for (auto _ : state) savedEveryFrameFrame();
    director->getScheduler()->unscheduleAllForTarget(&anchor);
    state.counters["heard"] = static_cast<double>(heard);
    target->release();
    content->release();
}

BENCHMARK(BM_RenderTexturePassesInTheDraw)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextureSavedEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A list view of 1,000 nine-slice buttons on a 1024 x 768 screen, scrolled
// a few points every frame for 600 frames, back and forth between its ends:
// each frame visits the list, clips it by stencil and draws the visible
// items. Reported per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/list_view.h"

namespace {

using tessel::ui::Button;
using tessel::ui::ListView;

constexpr const char* kImage = "/bench/list-item.png";
constexpr int kItems = 1000;
constexpr int kFramesPerRun = 600;

struct ListScreen {
    ListScreen() {
        // The list clips by stencil: the surface needs stencil bits.
        tessel::GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        tessel::GLView::setGLContextAttrs(attrs);
        view = tessel::GLViewImpl::createHeadless("list view bench", 1024, 768);
        director = tessel::Director::getInstance();
        if (!view) return;
        director->setGLView(view);
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        auto* image = new tessel::Image();
        image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false);
        director->getTextureCache()->addImage(image, kImage);
        image->release();

        scene = tessel::Scene::create();
        list = ListView::create();
        list->setContentSize(tessel::Size(600, 700));
        list->setPosition(tessel::Vec2(200, 34));
        list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
        list->setItemMargin(4);
        for (int i = 0; i < kItems; ++i) {
            Button* button = Button::create(kImage);
            button->setScale9Enabled(true);
            button->setContentSize(tessel::Size(560, 40));
            list->appendItem(button);
        }
        scene->addChild(list);
        director->runWithScene(scene);
        frame();
        frame();
    }
    ~ListScreen() {
        director->purgeDirector();
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        tessel::GLViewImpl::resetSurfaceFormats();
    }
    void frame() {
        view->makeCurrent();
        director->mainLoop();
    }
    // Moves the list on by a step, turning round at either end.
    void scroll() {
        if (!list->scrollChildren(0.0f, step)) step = -step;
    }

    tessel::GLViewImpl* view = nullptr;
    tessel::Director* director = nullptr;
    tessel::Scene* scene = nullptr;
    ListView* list = nullptr;
    float step = 37.0f;
};

void BM_ListViewScrolledFrames(benchmark::State& state) {
    ListScreen screen;
    if (!screen.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerRun; ++i) {
            screen.scroll();
            screen.frame();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerRun);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerRun),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ListViewScrolledFrames)->Unit(benchmark::kMillisecond);

}  // namespace

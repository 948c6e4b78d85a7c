// A screen of 500 buttons in nested layouts (a vertical layout of ten
// scissor-clipped rows, each a horizontal layout of five relative groups of
// ten nine-slice buttons): the cost of one frame (visit and draw) in steady
// state, and of laying every layout out again.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/button.h"
#include "tessel/ui/layout.h"

namespace {

using tessel::ui::Button;
using tessel::ui::Layout;
using tessel::ui::RelativeLayoutParameter;

// The key under which the constructor adds the generated image to the texture cache; every button
// is created with this same name.
constexpr const char* kImage = "/bench/button.png";

// Builds 1 root, 10 rows and 50 cells, which is 61 layouts, plus 500 buttons, then runs two frames
// before any timing starts.
struct ButtonScreen {
    ButtonScreen() {
        view = tessel::GLViewImpl::createHeadless("ui bench", 1024, 768);
        director = tessel::Director::getInstance();
        // The director is fetched before this early return so the destructor can still purge it
        // when no view was made.
        if (!view) return;
        director->setGLView(view);
        // A 16 x 16 RGBA image with every channel set to 200.
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        auto* image = new tessel::Image();
        image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false);
        director->getTextureCache()->addImage(image, kImage);
        // Only the local reference is released once the image has been handed to the cache.
        image->release();

        scene = tessel::Scene::create();
        Layout* root = layout(Layout::Type::VERTICAL, 1024, 760);
        scene->addChild(root);
        for (int row = 0; row < 10; ++row) {
            // Ten 74-pixel rows take 740 pixels, which fits inside the root's 760.
            Layout* line = layout(Layout::Type::HORIZONTAL, 1000, 74);
            line->setClippingType(Layout::ClippingType::SCISSOR);
            line->setClippingEnabled(true);
            root->addChild(line);
            for (int group = 0; group < 5; ++group) {
                // Five 200-wide cells fill the 1000-wide row.
                Layout* cell = layout(Layout::Type::RELATIVE, 200, 74);
                line->addChild(cell);
                for (int i = 0; i < 10; ++i) {
                    Button* button = Button::create(kImage);
                    button->setScale9Enabled(true);
                    button->setContentSize(tessel::Size(36, 30));
                    cell->addChild(button);
                    // The cast is taken after the button has been added to a relative cell.
                    auto* parameter = static_cast<RelativeLayoutParameter*>(button->getLayoutParameter());
                    // Odd buttons align to the bottom left and even buttons to the top left. The
                    // left margin is (i / 2) * 38, so each pair shares a column: i = 8 and 9 sit
                    // at 152, and 152 + 36 = 188 stays inside the 200-wide cell.
                    parameter->setAlign(i % 2 ? RelativeAlign::PARENT_LEFT_BOTTOM : RelativeAlign::PARENT_TOP_LEFT);
                    parameter->setMargin(tessel::ui::Margin(static_cast<float>(i / 2) * 38, 2, 0, 2));
                }
            }
        }
        director->runWithScene(scene);
        // Two frames before timing bring the screen to a steady state.
        frame();
        frame();
    }
    ~ButtonScreen() {
        director->purgeDirector();
        tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    using RelativeAlign = RelativeLayoutParameter::RelativeAlign;

    // Records every layout in creation order, root first and then each row followed by its cells,
    // so the relayout benchmark walks all 61.
    Layout* layout(Layout::Type type, float w, float h) {
        Layout* l = Layout::create();
        l->setLayoutType(type);
        l->setContentSize(tessel::Size(w, h));
        layouts.push_back(l);
        return l;
    }
    void frame() {
        view->makeCurrent();
        director->mainLoop();
    }

    tessel::GLViewImpl* view = nullptr;
    tessel::Director* director = nullptr;
    tessel::Scene* scene = nullptr;
    std::vector<Layout*> layouts;
};

void BM_ButtonScreenFrame(benchmark::State& state) {
    ButtonScreen screen;
    if (!screen.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // One mainLoop pass counts as one frame of 500 buttons.
    for (auto _ : state) screen.frame();
    state.SetItemsProcessed(state.iterations() * 500);
}

void BM_ButtonScreenRelayout(benchmark::State& state) {
    ButtonScreen screen;
    if (!screen.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    for (auto _ : state) {
        // Every layout is relaid out on each pass, not only the root.
        for (Layout* l : screen.layouts) l->relayoutNow();
    }
    state.SetItemsProcessed(state.iterations() * 500);
}

BENCHMARK(BM_ButtonScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ButtonScreenRelayout)->Unit(benchmark::kMicrosecond);

}  // namespace

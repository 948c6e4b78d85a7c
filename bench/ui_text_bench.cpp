// Numbers on screen as the game shows them: 300 character-map text widgets
// (step counts, level numbers, results). One benchmark changes every number
// and draws the frame (each widget refits once, at the visit); the other
// draws steady frames.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/scene/scene.h"
#include "tessel/ui/text_atlas.h"

namespace {

using namespace tessel;

// At 15 widgets per row, 300 widgets make 20 rows.
constexpr int kNumbers = 300;

// The digits 0-9 in 12 x 16 cells of a 120 x 16 image.
std::string writeDigits() {
    const std::string file = bench::tempPath("digits.png");
    std::vector<unsigned char> pixels(120 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t pixel = i / 4;
        // A pixel is ink when its column within its 12-pixel cell is above 2 and its row is above
        // 2, leaving a 9 x 13 block in each cell. For example, pixel 123 has column 3 in its cell
        // and row 1, so it is blank.
        const bool ink = (pixel % 120) % 12 > 2 && (pixel / 120) > 2;
        // All four channels share one value, so a pixel is either opaque white or fully
        // transparent.
        pixels[i] = pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = ink ? 255 : 0;
    }
    auto* image = new Image();
    image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 120, 16, 8, true);
    image->saveToFile(file, false);
    image->release();
    return file;
}

struct NumberScreen {
    NumberScreen() {
        GLContextAttributes attrs;
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("ui text bench", 960, 640);
        if (!view) return;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);
        const std::string digits = writeDigits();
        Scene* scene = Scene::create();
        for (int i = 0; i < kNumbers; ++i) {
            // 12 and 16 match the cell width and height that writeDigits draws.
            ui::TextAtlas* number = ui::TextAtlas::create(std::to_string(i), digits, 12, 16, "0");
            // Column i % 15 sits 64 apart starting at 32, and row i / 15 sits 30 apart starting at
            // 20. The last widget, i = 299, lands at (928, 590), inside the 960 x 640 view.
            number->setPosition(Vec2(static_cast<float>((i % 15) * 64 + 32), static_cast<float>((i / 15) * 30 + 20)));
            scene->addChild(number);
            numbers.push_back(number);
        }
        Director::getInstance()->runWithScene(scene);
        // One frame is drawn before any timing starts.
        frame();
    }
    ~NumberScreen() {
        // The widget pointers are dropped before the director is ended.
        numbers.clear();
        if (view) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Configuration::destroyInstance();
    }
    // glFinish waits for the GL work to complete, so each timed frame includes it rather than
    // leaving it queued.
    static void frame() {
        Director::getInstance()->mainLoop();
        glFinish();
    }

    GLViewImpl* view = nullptr;
    std::vector<ui::TextAtlas*> numbers;
};

void BM_TextAtlasNumbersChangedAndDrawn(benchmark::State& state) {
    NumberScreen screen;
    if (!screen.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // The texts are made before timing; only setting and drawing are timed.
    std::vector<std::string> texts[2];
    for (int i = 0; i < kNumbers; ++i) {
        texts[0].push_back(std::to_string(1000 + i));
        texts[1].push_back(std::to_string(i));
    }
    int round = 0;
    for (auto _ : state) {
        // The first pass takes texts[1], which equals the strings given at creation. After that,
        // passes alternate between "1000 + i" and "i", so every widget's text changes.
        const std::vector<std::string>& shown = texts[++round % 2];
        for (int i = 0; i < kNumbers; ++i) screen.numbers[static_cast<size_t>(i)]->setString(shown[static_cast<size_t>(i)]);
        NumberScreen::frame();
    }
    // One item is counted per widget per frame.
    state.SetItemsProcessed(state.iterations() * kNumbers);
}

void BM_TextAtlasNumbersSteadyFrame(benchmark::State& state) {
    NumberScreen screen;
    if (!screen.view) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    for (auto _ : state) NumberScreen::frame();
}

}  // namespace

BENCHMARK(BM_TextAtlasNumbersChangedAndDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextAtlasNumbersSteadyFrame)->Unit(benchmark::kMicrosecond);

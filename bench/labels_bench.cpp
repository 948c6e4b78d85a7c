// Frames of 1,000 labels of 40 characters on Mesa's off-screen OpenGL ES
// 2.0, drawn from a TrueType font (the shipped Latin font) and from a bitmap
// font: every label laid out again and drawn, a steady frame where nothing
// changed, and a frame where one label's text changes. glFinish ends each
// frame so that the rasteriser's share is counted too.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tessel/content/font_fnt.h"
#include "tessel/content/label.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/configuration.h"
#include "tessel/core/director.h"
#include "tessel/core/gl_view.h"
#include "tessel/platform/linux/gl_view_impl.h"
#include "tessel/renderer/gl_state_cache.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/scene.h"

namespace {

using namespace tessel;

// The view is 960 x 640; labels sit in 10 columns 96 apart and 100 rows 6 apart, so label 0 is at
// (48, 20) and label 999 at (912, 614).
constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr int kLabels = 1000;

enum class Kind { TRUE_TYPE, BITMAP_FONT };

// A bitmap font of the printable ASCII letters, 10 x 16 cells in a
// 160 x 96 page, written to the temporary directory.
std::string writeBitmapFont() {
    // The .fnt names its page by a bare file name, so the image and the .fnt are both placed by
    // tempPath in one directory.
    const std::string image = bench::tempPath("tessel-labels-bench.png");
    std::vector<unsigned char> pixels(160 * 96 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t pixel = i / 4;
        // Ink fills columns 2 to 9 of each 10-wide cell and rows 3 to 15 of each 16-high cell, all
        // four channels 255; pixel (3, 1) lies in row 1 of its cell and stays 0.
        const bool ink = (pixel % 160) % 10 > 1 && (pixel / 160) % 16 > 2;
        pixels[i] = pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = ink ? 255 : 0;
    }
    auto* page = new Image();
    page->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 160, 96, 8, true);
    page->saveToFile(image, false);
    page->release();
    const std::string fnt = bench::tempPath("tessel-labels-bench.fnt");
    std::ofstream out(fnt);
    out << "info face=\"bench\" size=16\ncommon lineHeight=16 base=13 scaleW=160 scaleH=96 pages=1\n"
        << "page id=0 file=\"tessel-labels-bench.png\"\nchars count=95\n";
    for (int c = 32; c < 127; ++c) {
        // Characters 32 to 126 fill the page 16 to a row: 'A' (65) is cell 33, at x = 10, y = 32;
        // the last, cell 94, is at x = 140, y = 80.
        const int cell = c - 32;
        out << "char id=" << c << " x=" << (cell % 16) * 10 << " y=" << (cell / 16) * 16
            << " width=10 height=16 xoffset=0 yoffset=0 xadvance=10\n";
    }
    return fnt;
}

struct Stage {
    explicit Stage(Kind kind) {
        GLContextAttributes attrs;
        // Set before createHeadless so that the view made next has 8-bit colour, 24-bit depth and
        // 8-bit stencil.
        attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createHeadless("labels bench", kViewWidth, kViewHeight);
        // With no view, construction stops here and view stays null, which every benchmark checks
        // before timing.
        if (!view) return;
        GLStateCache::reset();
        Director::getInstance()->setGLView(view);
        // Only the bitmap-font run writes font files; for TrueType fnt stays empty and unused.
        const std::string fnt = kind == Kind::BITMAP_FONT ? writeBitmapFont() : std::string();
        const std::string ttf = std::string(TESSEL_SOURCE_DIR) + "/res/fonts/DejaVuSans.ttf";

        Scene* scene = Scene::create();
        for (int i = 0; i < kLabels; ++i) {
            Label* label = kind == Kind::TRUE_TYPE ? Label::createWithTTF(text(i, 0), ttf, 14)
                                                   : Label::createWithBMFont(fnt, text(i, 0));
            // A label that fails to load sets failed and stops building; the scene is never run
            // and the benchmarks skip.
            if (!label) {
                failed = true;
                return;
            }
            label->setPosition(static_cast<float>((i % 10) * 96 + 48), static_cast<float>((i / 10) * 6 + 20));
            scene->addChild(label);
            labels.push_back(label);
        }
        Director::getInstance()->runWithScene(scene);
        // One frame before timing, so the first frame's work is not counted.
        frame();
    }
    ~Stage() {
        // The vector holds bare pointers, so clearing it frees nothing; the director is ended and
        // looped once more only when a view was made.
        labels.clear();
        if (view) {
            Director::getInstance()->end();
            Director::getInstance()->mainLoop();
        }
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        Configuration::destroyInstance();
    }

    // Forty characters that differ from label to label and round to round.
    static std::string text(int label, int round) {
        std::string s;
        // Every ninth character (k = 8, 17, 26, 35) is a space; the rest step through 58 codes
        // from 'A', shifted 7 per label and 1 per round, so label 1 starts with 'H' in round 0 and
        // 'I' in round 1.
        for (int k = 0; k < 40; ++k) s += static_cast<char>(k % 9 == 8 ? ' ' : 'A' + (label * 7 + k + round) % 58);
        return s;
    }
    static void frame() {
        Director::getInstance()->mainLoop();
        // glFinish waits for the GPU to finish the frame, so the timing includes rasterising.
        glFinish();
    }

    GLViewImpl* view = nullptr;
    bool failed = false;
    std::vector<Label*> labels;
};

void layoutAndDraw(benchmark::State& state, Kind kind) {
    Stage stage(kind);
    if (!stage.view || stage.failed) {
        state.SkipWithError("no OpenGL ES 2.0 context or no font");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Rounds alternate between text(i, 1) and text(i, 0), so every label gets a different
        // string each iteration and is laid out again.
        for (int i = 0; i < kLabels; ++i) stage.labels[static_cast<size_t>(i)]->setString(Stage::text(i, round % 2));
        Stage::frame();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void steadyFrame(benchmark::State& state, Kind kind) {
    Stage stage(kind);
    if (!stage.view || stage.failed) {
        state.SkipWithError("no OpenGL ES 2.0 context or no font");
        return;
    }
    for (auto _ : state) Stage::frame();
    // Read once after the loop, so it reflects the renderer's count at that point.
    state.counters["draw_calls"] = static_cast<double>(Director::getInstance()->getRenderer()->getDrawnBatches());
}

void oneChangePerFrame(benchmark::State& state, Kind kind) {
    Stage stage(kind);
    if (!stage.view || stage.failed) {
        state.SkipWithError("no OpenGL ES 2.0 context or no font");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        // Round r rewrites label r mod 1000 with text(r, r): round 1 changes label 1, round 1000
        // label 0.
        stage.labels[static_cast<size_t>(round % kLabels)]->setString(Stage::text(round, round));
        Stage::frame();
    }
}

void BM_LabelsLayoutAndDrawTrueType(benchmark::State& state) { layoutAndDraw(state, Kind::TRUE_TYPE); }
void BM_LabelsLayoutAndDrawBitmapFont(benchmark::State& state) { layoutAndDraw(state, Kind::BITMAP_FONT); }
void BM_LabelsSteadyFrameTrueType(benchmark::State& state) { steadyFrame(state, Kind::TRUE_TYPE); }
void BM_LabelsSteadyFrameBitmapFont(benchmark::State& state) { steadyFrame(state, Kind::BITMAP_FONT); }
void BM_LabelsOneChangePerFrameTrueType(benchmark::State& state) { oneChangePerFrame(state, Kind::TRUE_TYPE); }
void BM_LabelsOneChangePerFrameBitmapFont(benchmark::State& state) { oneChangePerFrame(state, Kind::BITMAP_FONT); }

// Wall time rather than CPU time, since glFinish blocks on the GPU.
BENCHMARK(BM_LabelsLayoutAndDrawTrueType)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsLayoutAndDrawBitmapFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsSteadyFrameTrueType)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsSteadyFrameBitmapFont)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsOneChangePerFrameTrueType)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsOneChangePerFrameBitmapFont)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

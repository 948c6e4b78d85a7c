#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "render_texture_handlers.h"
#include "support/log_lines.h"
#include "support/pixel_checks.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"

// The director ends with a render texture's pass open (its end forgotten):
// the end ends the pass with one log line before the scenes and the
// renderer go, and tells the saves asked in it as it tells every waiting
// save. The program holds the render texture past the end and lets it go
// afterwards, which touches nothing of the director that went; a director
// made after it draws and saves as asked. The pass ended is the ordinary
// case beside each row.

namespace tessel {
namespace {

using test::expectPixel;
using test::filePixel;
using test::greenSquare;
using test::Handler;
using test::Rgba;

constexpr int kSide = test::kPassSide;

enum class Pass { EndForgotten, Ended };

using Row = std::tuple<Pass, Handler, bool>;

class RenderTextureDirectorEnd : public test::RenderTextureHandlerTest,
                                 public ::testing::WithParamInterface<Row> {};

TEST_P(RenderTextureDirectorEnd, TheEndEndsThePassAndTheRenderTextureGoesAfterIt) {
    const Pass pass = std::get<0>(GetParam());
    const Handler handler = std::get<1>(GetParam());
    const bool save = std::get<2>(GetParam());
    test::LogLines lines;

    // A global of the program's, or an object that outlives the scene.
    RenderTexture* held = RenderTexture::create(kSide, kSide);
    ASSERT_NE(held, nullptr);
    held->retain();
    stepFrame();

    std::vector<std::string> heard;
    runFrom(handler, [&] {
        held->beginWithClear(1, 0, 0, 1);
        greenSquare()->visit();
        // Outside the frame's draw, a node visited into the pass and let go
        // after the pass (its end, had it come): nothing draws it later.
        LayerColor* gone = nullptr;
        if (handler != Handler::FrameDraw) {
            AutoreleasePool pool("visited, then let go");
            gone = LayerColor::create(ColorRGBA(255, 255, 0, 255), 4, 4);
            gone->retain();
            gone->visit();
        }
        if (save) {
            EXPECT_TRUE(held->saveToFile("open.png", RenderTexture::ImageFormat::PNG, true,
                                         [&heard](RenderTexture*, const std::string& path) { heard.push_back(path); }));
        }
        if (pass == Pass::Ended) held->end();
        if (gone) gone->release();
        director()->end();
    });
    if (handler != Handler::TouchHandler) stepFrame();  // the end waits for the next pass
    endDirector();

    // Between frames the end comes before any render: the save is never
    // written. From a timer or the frame's draw that frame's render writes
    // it, except when the forgotten end of a pass of the draw holds it back
    // until the repair, after the render.
    const bool written = handler == Handler::SchedulerCallback ||
                         (handler == Handler::FrameDraw && pass == Pass::Ended);
    if (save) {
        EXPECT_EQ(heard, std::vector<std::string>{written ? scratch.path("open.png") : std::string()});
    } else {
        EXPECT_TRUE(heard.empty());
    }
    const bool forgotten = pass == Pass::EndForgotten;
    // A pass of a handler between frames is still open at the end; the
    // others were ended by their frame's repair.
    const bool endedByTheEnd = forgotten && handler == Handler::TouchHandler;
    EXPECT_EQ(lines.count("still open when the director ended (an end forgotten)"), endedByTheEnd ? 1u : 0u);
    EXPECT_EQ(lines.count("an end forgotten"), forgotten ? 1u : 0u);
    const size_t notSaved = save && !written ? 1u : 0u;
    EXPECT_EQ(lines.count("was not saved: the director ended before its render"), notSaved);
    EXPECT_EQ(lines.total(), (forgotten ? 1u : 0u) + notSaved) << lines.all();

    // Let go after the director has gone.
    held->release();

    // A director made afterwards (a program that starts its director again)
    // draws and saves passes from a touch and in the draw as asked.
    RenderTextureHandlerTest::SetUp();
    test::LogLines later;  // the new director's console took the log
    RenderTexture* next = RenderTexture::create(kSide, kSide);
    next->retain();
    inATouchHandler([&] {
        next->beginWithClear(0, 0, 1, 1);
        greenSquare()->visit();
        next->end();
        EXPECT_TRUE(next->saveToFile("touched.png", RenderTexture::ImageFormat::PNG));
    });
    runFrom(Handler::FrameDraw, [&] {
        next->beginWithClear(1, 0, 0, 1);
        greenSquare()->visit();
        next->end();
        EXPECT_TRUE(next->saveToFile("drawn.png", RenderTexture::ImageFormat::PNG));
    });
    stepFrame();
    stepFrame();
    const Rgba green{0, 255, 0, 255};
    expectPixel(filePixel(scratch.path("touched.png"), 2, 2), green, "touched.png square");
    expectPixel(filePixel(scratch.path("touched.png"), 13, 13), Rgba{0, 0, 255, 255}, "touched.png clear");
    expectPixel(filePixel(scratch.path("drawn.png"), 2, 2), green, "drawn.png square");
    expectPixel(filePixel(scratch.path("drawn.png"), 13, 13), Rgba{255, 0, 0, 255}, "drawn.png clear");
    next->release();
    endDirector();
    EXPECT_EQ(later.total(), 0u) << later.all();
}

std::string directorEndRowName(const ::testing::TestParamInfo<Row>& info) {
    const char* pass = std::get<0>(info.param) == Pass::EndForgotten ? "EndForgotten" : "Ended";
    const char* save = std::get<2>(info.param) ? "WithASave" : "";
    return std::string(pass) + test::handlerName(std::get<1>(info.param)) + save;
}

INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureDirectorEnd,
                         ::testing::Combine(::testing::Values(Pass::EndForgotten, Pass::Ended),
                                            ::testing::Values(Handler::SchedulerCallback, Handler::TouchHandler,
                                                              Handler::FrameDraw),
                                            ::testing::Bool()),
                         directorEndRowName);

}  // namespace
}  // namespace tessel

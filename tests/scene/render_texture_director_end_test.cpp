#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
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

const Rgba kGreen{0, 255, 0, 255};

class RenderTextureDirectorEnd : public test::RenderTextureHandlerTest,
                                 public ::testing::WithParamInterface<Row> {
protected:
    // Once the director has ended: a director made afterwards (a program
    // that starts its director again) draws and saves passes from a touch
    // and in the draw as asked, without a log line, and is ended in turn.
    void expectANewDirectorDrawsAsAsked() {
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
        expectPixel(filePixel(scratch.path("touched.png"), 2, 2), kGreen, "touched.png square");
        expectPixel(filePixel(scratch.path("touched.png"), 13, 13), Rgba{0, 0, 255, 255}, "touched.png clear");
        expectPixel(filePixel(scratch.path("drawn.png"), 2, 2), kGreen, "drawn.png square");
        expectPixel(filePixel(scratch.path("drawn.png"), 13, 13), Rgba{255, 0, 0, 255}, "drawn.png clear");
        next->release();
        endDirector();
        EXPECT_EQ(later.total(), 0u) << later.all();
    }
};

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

    expectANewDirectorDrawsAsAsked();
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

// A node that asks for a save as it goes (here with the autorelease pool
// the director's end empties, after the scenes have gone).
class SavesWhenLetGo : public Node {
public:
    static SavesWhenLetGo* create(RenderTexture* target, RenderTexture::SaveCallback callback) {
        auto* node = new SavesWhenLetGo(target, std::move(callback));
        node->init();
        node->autorelease();
        return node;
    }
    ~SavesWhenLetGo() override { _target->saveToFile("let-go.png", RenderTexture::ImageFormat::PNG, true, _callback); }

private:
    SavesWhenLetGo(RenderTexture* target, RenderTexture::SaveCallback callback)
        : _target(target), _callback(std::move(callback)) {}
    RenderTexture* _target;
    RenderTexture::SaveCallback _callback;
};

// Passes nested at the end: another render texture's pass begun inside one
// that joined its own open pass, two saves asked in it, the first save's
// callback (told by the end) beginning a pass of a third render texture and
// forgetting its end too, the second's filling a fourth as asked; and a
// save asked by a node let go with the pool the end empties last, whose
// callback begins a pass of a fifth and forgets its end. Every pass is
// ended by the end, each mistake with its line, and all five render
// textures are let go after the director has gone.
TEST_F(RenderTextureDirectorEnd, NestedJoinedAndBegunByTheEndsOwnCallbacks) {
    test::LogLines lines;
    std::vector<RenderTexture*> targets;
    for (int i = 0; i < 5; ++i) {
        targets.push_back(RenderTexture::create(kSide, kSide));
        targets.back()->retain();
    }
    RenderTexture* outer = targets[0];
    RenderTexture* inner = targets[1];
    RenderTexture* fromCallback = targets[2];
    RenderTexture* filledAsAsked = targets[3];
    RenderTexture* fromTheLastCallback = targets[4];
    stepFrame();
    std::vector<std::string> heard;
    inATouchHandler([&] {
        outer->beginWithClear(1, 0, 0, 1);
        greenSquare()->visit();
        outer->begin();  // joins its own open pass
        inner->beginWithClear(0, 0, 1, 1);
        greenSquare()->visit();
        EXPECT_TRUE(outer->saveToFile("first.png", RenderTexture::ImageFormat::PNG, true,
                                      [&](RenderTexture*, const std::string& path) {
                                          heard.push_back("first:" + path);
                                          fromCallback->beginWithClear(1, 1, 1, 1);
                                          greenSquare()->visit();
                                      }));
        EXPECT_TRUE(outer->saveToFile("second.png", RenderTexture::ImageFormat::PNG, true,
                                      [&](RenderTexture*, const std::string& path) {
                                          heard.push_back("second:" + path);
                                          filledAsAsked->beginWithClear(1, 1, 1, 1);
                                          greenSquare()->visit();
                                          filledAsAsked->end();
                                      }));
        SavesWhenLetGo::create(filledAsAsked, [&](RenderTexture*, const std::string& path) {
            heard.push_back("let go:" + path);
            fromTheLastCallback->beginWithClear(1, 1, 1, 1);
            greenSquare()->visit();
        });
        director()->end();
    });
    endDirector();
    EXPECT_EQ(heard, (std::vector<std::string>{"first:", "second:", "let go:"}));
    EXPECT_EQ(lines.count("still open when the director ended (an end forgotten)"), 3u) << lines.all();
    EXPECT_EQ(lines.count("was not saved: the director ended before its render"), 3u);
    EXPECT_EQ(lines.total(), 6u) << lines.all();
    for (RenderTexture* target : targets) target->release();
    expectANewDirectorDrawsAsAsked();
}

}  // namespace
}  // namespace tessel

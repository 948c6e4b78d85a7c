#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render_texture_handlers.h"
#include "support/log_lines.h"
#include "support/pixel_checks.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"

// Passes of one render texture inside each other (a depth clear between two
// objects is one), and passes begun while the renderer draws (in a save's
// callback or a custom command's function): what each pass draws reaches
// its texture in order, and the window is left drawing to itself.

namespace tessel {
namespace {

using test::CommandNode;
using test::expectPixel;
using test::filePixel;
using test::greenSquare;
using test::Handler;
using test::Rgba;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

constexpr int kSide = test::kPassSide;
constexpr GLuint kDepth24Stencil8 = 0x88F0;

// Where the texture is looked at (origin bottom left): inside the green
// square only, where it and the blue square overlap, inside the blue one
// only, and inside neither.
struct Probe {
    int x;
    int y;
    const char* name;
};
const Probe kProbes[] = {{2, 2, "green only"}, {6, 6, "overlap"}, {13, 13, "blue only"}, {13, 2, "neither"}};

// The blue square: 12 x 12 from (4, 4).
LayerColor* blueSquare() {
    LayerColor* layer = LayerColor::create(ColorRGBA(0, 0, 255, 255), 12, 12);
    layer->setPosition(4, 4);
    return layer;
}

// A GL state change at its place among the queued commands.
struct GLStep {
    explicit GLStep(std::function<void()> f) { command.func = std::move(f); }
    void queue() {
        command.init(0.0f);
        Director::getInstance()->getRenderer()->addCommand(&command);
    }
    CustomCommand command;
};

// ---------------------------------------------------------------------------
// Passes inside a pass of the same render texture

enum class Do {
    ClearRed,     // beginWithClear red, depth 1
    ClearYellow,  // beginWithClear yellow
    Begin,
    End,
    Green,
    Blue,
    DepthOn,  // depth test (less) and depth writes, from a command
    DepthOff,
    ClearDepth,      // clearDepth(1)
    ClearDepthNear,  // clearDepth(0): nothing drawn after it passes
};

struct NestingRow {
    const char* name;
    std::vector<Do> steps;
    std::array<Rgba, 4> expected;  // at each probe
};

const NestingRow kNestingRows[] = {
    {"APass", {Do::ClearRed, Do::Green, Do::End}, {kGreen, kGreen, kRed, kRed}},
    // Without the clear in its place, the blue square loses to the green
    // one's depth where they overlap.
    {"ADepthClearInsideAPass",
     {Do::ClearRed, Do::DepthOn, Do::Green, Do::ClearDepth, Do::Blue, Do::DepthOff, Do::End},
     {kGreen, kBlue, kBlue, kRed}},
    // Each clear keeps its own values: the pass's own clear still clears
    // the depth to 1, so the green square is drawn.
    {"ADepthClearToZeroInsideAPass",
     {Do::ClearRed, Do::DepthOn, Do::Green, Do::ClearDepthNear, Do::Blue, Do::DepthOff, Do::End},
     {kGreen, kGreen, kRed, kRed}},
    {"ADepthClearBetweenTwoPasses",
     {Do::ClearRed, Do::DepthOn, Do::Green, Do::DepthOff, Do::End, Do::ClearDepth, Do::Begin, Do::DepthOn,
      Do::Blue, Do::DepthOff, Do::End},
     {kGreen, kBlue, kBlue, kRed}},
    {"BeginTwiceEndTwice",
     {Do::ClearRed, Do::Begin, Do::Green, Do::End, Do::Blue, Do::End},
     {kGreen, kBlue, kBlue, kRed}},
    {"AClearingBeginInsideAPass",
     {Do::ClearRed, Do::Green, Do::ClearYellow, Do::Blue, Do::End, Do::End},
     {kYellow, kBlue, kBlue, kYellow}},
};

class RenderTexturePassNesting : public test::RenderTextureHandlerTest,
                                 public ::testing::WithParamInterface<std::tuple<int, Handler>> {
protected:
    void SetUp() override {
        RenderTextureHandlerTest::SetUp();
        scene->addChild(LayerColor::create(ColorRGBA(255, 255, 255, 255)));
        stepFrame();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFramebuffer);
        projection = director()->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
        modelView = director()->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    }

    // After a frame: the window drew itself, as it did before the test.
    void expectTheWindowDrawsItself() {
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(framebuffer, windowFramebuffer);
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, kWidth, kHeight}));
        expectPixel(readPixel(kWidth - 4, kHeight - 4), kWhite, "the window's scene");
        EXPECT_EQ(director()->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), projection);
        EXPECT_EQ(director()->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW), modelView);
    }

    void expectFile(const std::string& file, const std::array<Rgba, 4>& expected) {
        for (size_t i = 0; i < std::size(kProbes); ++i) {
            const Probe& probe = kProbes[i];
            expectPixel(filePixel(scratch.path(file), probe.x, probe.y), expected[i], file + " " + probe.name);
        }
    }

    GLint windowFramebuffer = 0;
    Mat4 projection;
    Mat4 modelView;
};

TEST_P(RenderTexturePassNesting, EachPartOfThePassReachesTheTextureInOrderAndTheWindowDrawsItself) {
    const NestingRow& row = kNestingRows[std::get<0>(GetParam())];
    RenderTexture* target = RenderTexture::create(kSide, kSide, Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    ASSERT_NE(target, nullptr);
    target->retain();
    GLStep depthOn([] {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    });
    GLStep depthOff([] {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    });
    std::vector<std::string> heard;

    runFrom(std::get<1>(GetParam()), [&] {
        for (Do step : row.steps) {
            switch (step) {
                case Do::ClearRed: target->beginWithClear(1, 0, 0, 1, 1); break;
                case Do::ClearYellow: target->beginWithClear(1, 1, 0, 1); break;
                case Do::Begin: target->begin(); break;
                case Do::End: target->end(); break;
                case Do::Green: greenSquare()->visit(); break;
                case Do::Blue: blueSquare()->visit(); break;
                case Do::DepthOn: depthOn.queue(); break;
                case Do::DepthOff: depthOff.queue(); break;
                case Do::ClearDepth: target->clearDepth(1); break;
                case Do::ClearDepthNear: target->clearDepth(0); break;
            }
        }
        EXPECT_TRUE(target->saveToFile("a.png", RenderTexture::ImageFormat::PNG, true,
                                       [&heard](RenderTexture*, const std::string& path) { heard.push_back(path); }));
    });
    stepFrame();
    stepFrame();

    EXPECT_EQ(heard, std::vector<std::string>{scratch.path("a.png")});
    expectFile("a.png", row.expected);
    expectTheWindowDrawsItself();
    target->release();
}

std::string nestingRowName(const ::testing::TestParamInfo<std::tuple<int, Handler>>& info) {
    return std::string(kNestingRows[std::get<0>(info.param)].name) + test::handlerName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Rows, RenderTexturePassNesting,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kNestingRows))),
                                            ::testing::Values(Handler::SchedulerCallback, Handler::TouchHandler,
                                                              Handler::FrameDraw)),
                         nestingRowName);

// ---------------------------------------------------------------------------
// Passes of one render texture, each in one frame

// Two passes of one render texture blend the same half-transparent layer
// over black: during the frame's draw each pass draws once in its own
// place, as the same calls do from a handler.
TEST_F(RenderTexturePassNesting, TwoPassesOfOneRenderTextureInOneFrameGiveTheHandlersPicture) {
    std::vector<Rgba> centres;
    for (const Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
        SCOPED_TRACE(test::handlerName(handler));
        RenderTexture* target = RenderTexture::create(kSide, kSide);
        target->retain();
        const std::string file = std::string(test::handlerName(handler)) + ".png";
        target->beginWithClear(0, 0, 0, 1);
        target->end();
        runFrom(handler, [&] {
            for (int pass = 0; pass < 2; ++pass) {
                target->begin();
                LayerColor::create(ColorRGBA(255, 255, 255, 128), kSide, kSide)->visit();
                target->end();
            }
            EXPECT_TRUE(target->saveToFile(file, RenderTexture::ImageFormat::PNG));
        });
        stepFrame();
        stepFrame();
        centres.push_back(filePixel(scratch.path(file), kSide / 2, kSide / 2));
        expectTheWindowDrawsItself();
        target->release();
    }
    expectPixel(centres[1], centres[0], "from a touch, as from a timer");
    expectPixel(centres[2], centres[0], "during the frame's draw, as from a timer");
}

// ---------------------------------------------------------------------------
// Ends out of order

// a's pass, b's pass inside it, then a's end before b's (a mistake): a's end
// ends b's pass first, with a log line, and b's own end is ignored. Each
// texture holds its clear; the window, and later passes of every render
// texture, draw as asked.
TEST_F(RenderTexturePassNesting, AnEndOutOfOrderEndsTheInnerPassFirstAndTheWindowDrawsItself) {
    for (const Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
        SCOPED_TRACE(test::handlerName(handler));
        RenderTexture* a = RenderTexture::create(kSide, kSide);
        RenderTexture* b = RenderTexture::create(kSide, kSide);
        RenderTexture* c = RenderTexture::create(kSide, kSide);
        a->retain();
        b->retain();
        c->retain();
        size_t outOfOrder = 0;
        size_t ignored = 0;
        runFrom(handler, [&] {
            test::LogLines lines;
            a->beginWithClear(1, 0, 0, 1);
            b->beginWithClear(0, 0, 1, 1);
            a->end();
            b->end();
            outOfOrder = lines.count("end out of order");
            ignored = lines.count("an end without its begin is ignored");
        });
        stepFrame();
        stepFrame();
        stepFrame();
        EXPECT_EQ(outOfOrder, 1u);
        EXPECT_EQ(ignored, 1u);
        expectTheWindowDrawsItself();

        runFrom(handler, [&] {
            c->beginWithClear(1, 0, 0, 1);
            greenSquare()->visit();
            c->end();
            EXPECT_TRUE(c->saveToFile("c.png", RenderTexture::ImageFormat::PNG));
            EXPECT_TRUE(a->saveToFile("a.png", RenderTexture::ImageFormat::PNG));
            EXPECT_TRUE(b->saveToFile("b.png", RenderTexture::ImageFormat::PNG));
        });
        stepFrame();
        stepFrame();
        expectFile("c.png", {kGreen, kGreen, kRed, kRed});
        expectFile("a.png", {kRed, kRed, kRed, kRed});
        expectFile("b.png", {kBlue, kBlue, kBlue, kBlue});
        expectTheWindowDrawsItself();
        a->release();
        b->release();
        c->release();
    }
}

// A pass whose end is forgotten (a mistake) is ended once the frame has
// drawn everything, with a log line: the frames after draw as asked, and so
// do later passes of every render texture.
TEST_F(RenderTexturePassNesting, APassNeverEndedIsEndedOnceTheFrameIsDrawn) {
    for (const Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
        SCOPED_TRACE(test::handlerName(handler));
        RenderTexture* a = RenderTexture::create(kSide, kSide);
        RenderTexture* c = RenderTexture::create(kSide, kSide);
        a->retain();
        c->retain();
        size_t forgotten = 0;
        {
            test::LogLines lines;
            runFrom(handler, [&] {
                a->beginWithClear(1, 0, 0, 1);
                greenSquare()->visit();
            });
            stepFrame();
            forgotten = lines.count("an end forgotten");
        }
        stepFrame();
        stepFrame();
        EXPECT_EQ(forgotten, 1u);
        expectTheWindowDrawsItself();

        runFrom(handler, [&] {
            c->beginWithClear(1, 0, 0, 1);
            greenSquare()->visit();
            c->end();
            EXPECT_TRUE(c->saveToFile("c.png", RenderTexture::ImageFormat::PNG));
        });
        stepFrame();
        stepFrame();
        expectFile("c.png", {kGreen, kGreen, kRed, kRed});
        expectTheWindowDrawsItself();
        a->release();
        c->release();
    }
}

// ---------------------------------------------------------------------------
// Passes begun while the renderer draws

enum class MadeIn {
    ASaveCallbackOfTheSameRenderTexture,
    ASaveCallbackOfAnotherRenderTexture,
    ACustomCommand,
    ACustomCommandInsideAnotherPass,
};

class RenderTexturePassDuringTheRender : public RenderTexturePassNesting {
protected:
    // A pass of the squares over blue, whose nodes are let go as soon as it
    // ends, then a save of it.
    void passAndSave(RenderTexture* target, const char* file) {
        {
            AutoreleasePool pool("let go at the pass's end");
            target->beginWithClear(0, 0, 1, 1);
            greenSquare()->visit();
            target->end();
        }
        save(target, file);
    }
    void save(RenderTexture* target, const char* file, const RenderTexture::SaveCallback& then = nullptr) {
        EXPECT_TRUE(target->saveToFile(file, RenderTexture::ImageFormat::PNG, true,
                                       [this, file, then](RenderTexture* saved, const std::string& path) {
                                           heard.push_back(file + (" " + path));
                                           if (then) then(saved, path);
                                       }));
    }

    std::vector<std::string> heard;
};

// The green square over blue.
const std::array<Rgba, 4> kPassOverBlue{kGreen, kGreen, kBlue, kBlue};

TEST_F(RenderTexturePassDuringTheRender, APassMadeInASaveCallbackReachesTheTextureAndLaterSaves) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the same render texture" : "another render texture");
        heard.clear();
        RenderTexture* first = RenderTexture::create(kSide, kSide);
        RenderTexture* second = same ? first : RenderTexture::create(kSide, kSide);
        first->retain();
        second->retain();
        runFrom(Handler::SchedulerCallback, [&] {
            first->beginWithClear(1, 0, 0, 1);
            first->end();
            // A save before the pass waits for the next render as the pass
            // is drawn, and still shows the picture before it.
            save(first, "red.png", [&](RenderTexture*, const std::string&) {
                save(first, "again.png");
                passAndSave(second, "then.png");
            });
        });
        stepFrame();                // the timer and the frame's render, which runs the callback
        save(second, "later.png");  // after the callback's pass
        stepFrame();
        EXPECT_EQ(heard, (std::vector<std::string>{"red.png " + scratch.path("red.png"),
                                                   "again.png " + scratch.path("again.png"),
                                                   "then.png " + scratch.path("then.png"),
                                                   "later.png " + scratch.path("later.png")}));
        expectFile("red.png", {kRed, kRed, kRed, kRed});
        expectFile("again.png", {kRed, kRed, kRed, kRed});
        expectFile("then.png", kPassOverBlue);
        expectFile("later.png", kPassOverBlue);
        expectTheWindowDrawsItself();
        first->release();
        second->release();
    }
}

TEST_F(RenderTexturePassDuringTheRender, APassMadeInACustomCommandReachesTheTextureInOrAfterAnotherPass) {
    for (const bool insideAnotherPass : {false, true}) {
        SCOPED_TRACE(insideAnotherPass ? "inside another pass" : "among the frame's commands");
        heard.clear();
        RenderTexture* target = RenderTexture::create(kSide, kSide);
        RenderTexture* outer = RenderTexture::create(kSide, kSide);
        target->retain();
        outer->retain();
        CommandNode* command = CommandNode::create([&] { passAndSave(target, "made.png"); });
        command->retain();
        if (insideAnotherPass) {
            // The outer pass draws on after the command: a yellow square in
            // its top corner, where the outer texture's viewport puts it.
            runFrom(Handler::FrameDraw, [&] {
                outer->beginWithClear(1, 0, 0, 1);
                command->visit();
                LayerColor* yellow = LayerColor::create(ColorRGBA(255, 255, 0, 255), 4, 4);
                yellow->setPosition(12, 12);
                yellow->visit();
                outer->end();
                save(outer, "outer.png");
            });
        } else {
            scene->addChild(command);
        }
        stepFrame();
        command->removeFromParent();
        stepFrame();
        // The command's save, asked for during the render, is written by the
        // next one; the outer pass's is written in its place in the frame.
        std::vector<std::string> expected{"made.png " + scratch.path("made.png")};
        if (insideAnotherPass) expected.insert(expected.begin(), "outer.png " + scratch.path("outer.png"));
        EXPECT_EQ(heard, expected);
        expectFile("made.png", kPassOverBlue);
        if (insideAnotherPass) expectFile("outer.png", {kRed, kRed, kYellow, kRed});
        expectTheWindowDrawsItself();
        command->release();
        target->release();
        outer->release();
    }
}

// A command of a pass drawn at its end cannot join that pass: its queue is
// being walked. Its begin is refused and its end ignored; the pass and later
// ones are drawn as asked.
TEST_F(RenderTexturePassDuringTheRender, ABeginFromACommandOfThePassBeingDrawnIsRefused) {
    RenderTexture* target = RenderTexture::create(kSide, kSide);
    target->retain();
    CommandNode* command = CommandNode::create([&] {
        target->beginWithClear(1, 1, 0, 1);
        target->clearDepth(1);
        greenSquare()->visit();
        target->end();
    });
    command->retain();
    runFrom(Handler::TouchHandler, [&] {
        target->beginWithClear(1, 0, 0, 1);
        command->visit();
        target->end();
        save(target, "red.png");
        passAndSave(target, "then.png");
    });
    stepFrame();
    EXPECT_EQ(heard, (std::vector<std::string>{"red.png " + scratch.path("red.png"),
                                               "then.png " + scratch.path("then.png")}));
    expectFile("red.png", {kRed, kRed, kRed, kRed});
    expectFile("then.png", kPassOverBlue);
    expectTheWindowDrawsItself();
    command->release();
    target->release();
}

}  // namespace
}  // namespace tessel

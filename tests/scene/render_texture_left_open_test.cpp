#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render_texture_handlers.h"
#include "support/log_lines.h"
#include "support/pixel_checks.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"

// A pass left open by a mistake (its end forgotten, or the render texture
// let go before its end) is ended with one log line, and nothing of it is
// drawn later: the ordinary steps after it (another render texture's pass
// in the draw and from a handler, a scene change to a scene filling its own
// render texture each frame) draw as asked.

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
const Rgba kWhite{255, 255, 255, 255};

constexpr int kSide = test::kPassSide;


// A pass of the green square over the colour, ended.
void fill(RenderTexture* target, float r, float g, float b) {
    target->beginWithClear(r, g, b, 1);
    greenSquare()->visit();
    target->end();
}

// Runs its function each time the frame's draw visits it.
class EveryVisit : public Node {
public:
    static EveryVisit* create(std::function<void()> steps) {
        auto* node = new EveryVisit(std::move(steps));
        node->init();
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        _steps();
        Node::visit(renderer, parentTransform, parentFlags);
    }
    using Node::visit;

private:
    explicit EveryVisit(std::function<void()> steps) : _steps(std::move(steps)) {}
    std::function<void()> _steps;
};

// The pixel of a texture (origin bottom left), read through a framebuffer
// of the test's own.
Rgba texturePixel(Texture2D* texture, int x, int y) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getGLName(), 0);
    Rgba pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixel;
}

// How deep one of the director's matrix stacks is: popped down to its
// bottom (where a pop changes nothing), then built up again as it was.
int matrixStackDepth(Director* director, Director::MatrixStackType type) {
    Mat4 marker;
    marker.m[0] = 12345.0f;
    std::vector<Mat4> popped;
    for (;;) {
        const Mat4 top = director->getMatrix(type);
        director->loadMatrix(type, marker);
        director->popMatrix(type);
        if (director->getMatrix(type) == marker) {
            director->loadMatrix(type, top);
            break;
        }
        popped.push_back(top);
    }
    for (auto it = popped.rbegin(); it != popped.rend(); ++it) {
        director->pushMatrix(type);
        director->loadMatrix(type, *it);
    }
    return static_cast<int>(popped.size()) + 1;
}

enum class Mistake { EndForgotten, LetGoWithThePassOpen };

// The ordinary step right after the mistake, before any other render: a
// render texture made after the one left open takes the render queue that
// one gave back.
enum class Then {
    PassInTheDraw,        // the one left open let go, another's pass in the same draw
    PassFromATouch,       // the one left open let go, a new one's pass from the same touch
    SceneFillingItsOwn,   // replaceScene: the one left open goes with the old scene
};

class RenderTextureLeftOpen : public test::RenderTextureHandlerTest,
                              public ::testing::WithParamInterface<std::tuple<Mistake, Handler, Then>> {
protected:
    void SetUp() override {
        RenderTextureHandlerTest::SetUp();
        scene->addChild(LayerColor::create(ColorRGBA(255, 255, 255, 255)));
        stepFrame();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFramebuffer);
        projectionDepth = matrixStackDepth(director(), Director::MatrixStackType::MATRIX_STACK_PROJECTION);
        modelViewDepth = matrixStackDepth(director(), Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    }

    // After a frame: the window is bound with its own viewport, the stacks
    // are as deep as before, and the window shows white where nothing else is.
    void expectTheWindowDrawsItself() {
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(framebuffer, windowFramebuffer);
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, kWidth, kHeight}));
        EXPECT_EQ(matrixStackDepth(director(), Director::MatrixStackType::MATRIX_STACK_PROJECTION),
                  projectionDepth);
        EXPECT_EQ(matrixStackDepth(director(), Director::MatrixStackType::MATRIX_STACK_MODELVIEW), modelViewDepth);
        expectPixel(readPixel(kWidth - 4, kHeight - 4), kWhite, "the window's scene");
    }

    void expectSaved(const std::string& file, const Rgba& clear) {
        expectPixel(filePixel(scratch.path(file), 2, 2), kGreen, file + " square");
        expectPixel(filePixel(scratch.path(file), 13, 13), clear, file + " clear");
    }

    GLint windowFramebuffer = 0;
    int projectionDepth = 0;
    int modelViewDepth = 0;
};

TEST_P(RenderTextureLeftOpen, ThePassIsEndedOnceAndTheOrdinaryStepsAfterItDrawAsAsked) {
    const Mistake mistake = std::get<0>(GetParam());
    const Handler handler = std::get<1>(GetParam());
    const Then then = std::get<2>(GetParam());
    test::LogLines lines;

    // Made before the mistake, as a screen's own render textures are.
    RenderTexture* held = RenderTexture::create(kSide, kSide);
    held->retain();
    Scene* next = Scene::create();
    next->addChild(LayerColor::create(ColorRGBA(255, 255, 255, 255)));
    RenderTexture* shown = RenderTexture::create(kSide, kSide);
    shown->setPosition(kSide / 2, kSide / 2);
    // The next scene fills its own render texture in its draw every frame
    // and shows it in the window's bottom left corner.
    next->addChild(EveryVisit::create([shown] { fill(shown, 0, 0, 1); }));
    next->addChild(shown);
    next->retain();

    // Held only here: letting it go frees it at once.
    RenderTexture* left = RenderTexture::create(kSide, kSide);
    ASSERT_NE(left, nullptr);
    left->retain();
    Texture2D* leftTexture = left->getTexture();
    leftTexture->retain();
    stepFrame();

    runFrom(handler, [&] {
        left->beginWithClear(1, 0, 0, 1);
        greenSquare()->visit();
        if (mistake == Mistake::LetGoWithThePassOpen) {
            left->release();
            left = nullptr;
        }
    });
    stepFrame();  // the mistake's frame: a forgotten end is ended once it has drawn
    // Nothing of the mistake waits in any queue for a render.
    Renderer* renderer = director()->getRenderer();
    for (int queue = 0; queue < renderer->getRenderQueueCount(); ++queue) {
        EXPECT_TRUE(renderer->isRenderQueueEmpty(queue)) << "queue " << queue;
    }

    // Made before the mistake (its first pass in the draw takes a queue
    // then), or in the touch (its pass drawn at its end takes one).
    RenderTexture* other = then == Then::PassInTheDraw ? held : nullptr;
    switch (then) {
        case Then::PassInTheDraw:
            runFrom(Handler::FrameDraw, [&] {
                if (left) left->release();
                left = nullptr;
                fill(other, 0, 0, 1);
                EXPECT_TRUE(other->saveToFile("other.png", RenderTexture::ImageFormat::PNG));
            });
            break;
        case Then::PassFromATouch:
            inATouchHandler([&] {
                if (left) left->release();
                left = nullptr;
                other = RenderTexture::create(kSide, kSide);
                other->retain();
                fill(other, 0, 0, 1);
                EXPECT_TRUE(other->saveToFile("other.png", RenderTexture::ImageFormat::PNG));
            });
            break;
        case Then::SceneFillingItsOwn: {
            if (left) {
                scene->addChild(left);
                left->release();
                left = nullptr;
            }
            director()->replaceScene(next);
            scene = next;  // where later steps run from the draw
            break;
        }
    }
    for (int frame = 0; frame < 3; ++frame) stepFrame();
    ASSERT_EQ(left, nullptr);
    expectTheWindowDrawsItself();
    if (then == Then::SceneFillingItsOwn) {
        expectPixel(readPixel(2, 2), kGreen, "the next scene's render texture, its square");
        expectPixel(readPixel(13, 13), kBlue, "the next scene's render texture, its clear");
    } else {
        expectSaved("other.png", kBlue);
        if (other != held) other->release();
    }
    held->release();
    next->release();
    // The texture holds what was visited until the pass was ended. (A pass
    // begun outside the draw whose end is forgotten is emptied by the
    // frame's render, undrawn.)
    if (mistake == Mistake::LetGoWithThePassOpen || handler == Handler::FrameDraw) {
        expectPixel(texturePixel(leftTexture, 2, 2), kGreen, "the left pass's square");
        expectPixel(texturePixel(leftTexture, 13, 13), kRed, "the left pass's clear");
    }
    leftTexture->release();

    // Later passes and saves of another render texture, in the draw and
    // from a touch.
    RenderTexture* later = RenderTexture::create(kSide, kSide);
    later->retain();
    runFrom(Handler::FrameDraw, [&] {
        fill(later, 1, 0, 0);
        EXPECT_TRUE(later->saveToFile("drawn.png", RenderTexture::ImageFormat::PNG));
    });
    stepFrame();
    inATouchHandler([&] {
        fill(later, 0, 0, 1);
        EXPECT_TRUE(later->saveToFile("touched.png", RenderTexture::ImageFormat::PNG));
    });
    stepFrame();
    stepFrame();
    expectSaved("drawn.png", kRed);
    expectSaved("touched.png", kBlue);
    expectTheWindowDrawsItself();
    later->release();

    EXPECT_EQ(lines.count("an end forgotten"), mistake == Mistake::EndForgotten ? 1u : 0u);
    EXPECT_EQ(lines.count("let go with its pass open"), mistake == Mistake::LetGoWithThePassOpen ? 1u : 0u);
    // The stack depth probe's own pops at the bottom log too: not counted.
    EXPECT_EQ(lines.total() - lines.count("popMatrix on a stack with one matrix"), 1u) << lines.all();
}

std::string leftOpenRowName(const ::testing::TestParamInfo<std::tuple<Mistake, Handler, Then>>& info) {
    static const char* const thens[] = {"ThenAPassInTheDraw", "ThenAPassFromATouch", "ThenASceneFillingItsOwn"};
    const char* mistake = std::get<0>(info.param) == Mistake::EndForgotten ? "EndForgotten" : "LetGoWithThePassOpen";
    return std::string(mistake) + test::handlerName(std::get<1>(info.param)) +
           thens[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureLeftOpen,
                         ::testing::Combine(::testing::Values(Mistake::EndForgotten, Mistake::LetGoWithThePassOpen),
                                            ::testing::Values(Handler::SchedulerCallback, Handler::TouchHandler,
                                                              Handler::FrameDraw),
                                            ::testing::Values(Then::PassInTheDraw, Then::PassFromATouch,
                                                              Then::SceneFillingItsOwn)),
                         leftOpenRowName);

// A render texture let go inside another's open pass (both mistakes at
// once): the inner pass is ended with the outer one's, and both textures
// hold what was visited.
TEST_F(RenderTextureLeftOpen, LetGoWithAnotherPassOpenInsideIt) {
    for (const Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
        SCOPED_TRACE(test::handlerName(handler));
        test::LogLines lines;
        RenderTexture* outer = RenderTexture::create(kSide, kSide);
        RenderTexture* inner = RenderTexture::create(kSide, kSide);
        outer->retain();
        inner->retain();
        Texture2D* outerTexture = outer->getTexture();
        outerTexture->retain();
        stepFrame();
        runFrom(handler, [&] {
            outer->beginWithClear(1, 0, 0, 1);
            greenSquare()->visit();
            inner->beginWithClear(0, 0, 1, 1);
            greenSquare()->visit();
            outer->release();
            inner->end();  // its pass was ended with the outer one's
        });
        stepFrame();
        stepFrame();
        expectTheWindowDrawsItself();
        expectPixel(texturePixel(outerTexture, 2, 2), kGreen, "outer square");
        expectPixel(texturePixel(outerTexture, 13, 13), kRed, "outer clear");
        expectPixel(texturePixel(inner->getTexture(), 2, 2), kGreen, "inner square");
        expectPixel(texturePixel(inner->getTexture(), 13, 13), kBlue, "inner clear");
        EXPECT_EQ(lines.count("let go with its pass open"), 1u);
        EXPECT_EQ(lines.count("an end without its begin is ignored"), 1u);

        // Both stay usable: a pass and a save of the inner one after.
        runFrom(handler, [&] {
            fill(inner, 1, 0, 0);
            EXPECT_TRUE(inner->saveToFile("inner.png", RenderTexture::ImageFormat::PNG));
        });
        stepFrame();
        stepFrame();
        expectPixel(filePixel(scratch.path("inner.png"), 2, 2), kGreen, "inner.png square");
        expectPixel(filePixel(scratch.path("inner.png"), 13, 13), kRed, "inner.png clear");
        expectTheWindowDrawsItself();
        outerTexture->release();
        inner->release();
    }
}

// A command drawn in a pass lets the render texture go (its last
// reference), as the pass is drawn: from a handler the pass is drawn by its
// end, which finishes first; in the frame's draw the render is under way,
// and the window gets back what the pass's begin found. Either way the
// rest of the frame, another render texture's pass after it among them,
// draws as asked, and nothing reads the render texture once it is gone.
TEST_F(RenderTextureLeftOpen, ACommandOfThePassLetsTheRenderTextureGo) {
    for (const Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
        SCOPED_TRACE(test::handlerName(handler));
        test::LogLines lines;
        RenderTexture* target = RenderTexture::create(kSide, kSide);
        target->retain();
        Texture2D* texture = target->getTexture();
        texture->retain();
        RenderTexture* after = RenderTexture::create(kSide, kSide);
        after->retain();
        CommandNode* letGo = CommandNode::create([&] {
            target->release();
            target = nullptr;
        });
        letGo->retain();
        stepFrame();
        runFrom(handler, [&] {
            target->beginWithClear(1, 0, 0, 1);
            greenSquare()->visit();
            letGo->visit();
            LayerColor* yellow = LayerColor::create(ColorRGBA(255, 255, 0, 255), 4, 4);
            yellow->setPosition(12, 12);
            yellow->visit();
            target->end();
            fill(after, 0, 0, 1);
            EXPECT_TRUE(after->saveToFile("after.png", RenderTexture::ImageFormat::PNG));
            // Drawn in the window after both passes (in the frame's draw).
            LayerColor* mark = LayerColor::create(ColorRGBA(255, 0, 255, 255), 8, 8);
            mark->setPosition(kWidth - 12, 4);
            mark->visit();
        });
        stepFrame();
        if (handler == Handler::FrameDraw) {
            expectPixel(readPixel(kWidth - 8, 8), Rgba{255, 0, 255, 255}, "the window, after the passes");
        }
        stepFrame();
        EXPECT_EQ(target, nullptr);
        expectTheWindowDrawsItself();
        expectSaved("after.png", kBlue);
        expectPixel(texturePixel(texture, 2, 2), kGreen, "drawn before the command");
        expectPixel(texturePixel(texture, 8, 8), kRed, "the clear");
        // Drawn at its end, the pass finishes; in the frame's render it
        // stops where the render texture went.
        const Rgba corner = handler == Handler::FrameDraw ? kRed : Rgba{255, 255, 0, 255};
        expectPixel(texturePixel(texture, 13, 13), corner, "after the command");
        EXPECT_EQ(lines.total() - lines.count("popMatrix on a stack with one matrix"), 0u) << lines.all();
        texture->release();
        after->release();
        letGo->release();
    }
}

// The same with the pass's end forgotten (both mistakes at once), in the
// frame's draw: the render texture is let go during the render, its pass
// open and its begin drawn. The pass ends there, with one line, and the
// frames after draw as asked.
TEST_F(RenderTextureLeftOpen, ACommandOfAnOpenPassLetsTheRenderTextureGoDuringTheRender) {
    test::LogLines lines;
    RenderTexture* target = RenderTexture::create(kSide, kSide);
    target->retain();
    Texture2D* texture = target->getTexture();
    texture->retain();
    CommandNode* letGo = CommandNode::create([&] {
        target->release();
        target = nullptr;
    });
    letGo->retain();
    stepFrame();
    runFrom(Handler::FrameDraw, [&] {
        target->beginWithClear(1, 0, 0, 1);
        greenSquare()->visit();
        letGo->visit();
        greenSquare()->visit();
    });
    stepFrame();
    EXPECT_EQ(target, nullptr);
    stepFrame();
    expectTheWindowDrawsItself();
    expectPixel(texturePixel(texture, 2, 2), kGreen, "drawn before the command");
    expectPixel(texturePixel(texture, 13, 13), kRed, "the clear");
    EXPECT_EQ(lines.count("let go with its pass open"), 1u);
    EXPECT_EQ(lines.total() - lines.count("popMatrix on a stack with one matrix"), 1u) << lines.all();
    texture->release();
    letGo->release();
}

}  // namespace
}  // namespace tessel

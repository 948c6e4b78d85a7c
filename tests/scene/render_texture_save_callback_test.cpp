#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "render_texture_handlers.h"
#include "support/log_lines.h"
#include "support/pixel_checks.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"

// "Save the picture; once it is written, close the dialog": a save's
// callback is heard once the frame has drawn everything, in the frame whose
// render wrote the file, so it may let go of what that frame drew (a dialog,
// the render texture, the whole scene) as a handler may. "Save and quit": a
// save the director's end finds waiting is told while everything its
// callback may have captured still exists.

namespace tessel {
namespace {

using test::expectPixel;
using test::Handler;
using test::imagePixel;
using test::Rgba;

const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kNothing{0, 0, 0, 0};

constexpr int kSide = 16;
constexpr int kDialogSide = 20;

// A layer that counts the live ones: what a callback captured must be alive
// when the callback runs.
class CountedLayer : public LayerColor {
public:
    static CountedLayer* create(const ColorRGBA& color, float width, float height) {
        auto* layer = new (std::nothrow) CountedLayer();
        layer->initWithColor(color, width, height);
        layer->autorelease();
        return layer;
    }
    CountedLayer() { ++alive; }
    ~CountedLayer() override { --alive; }
    static int alive;
};

int CountedLayer::alive = 0;

// The pixel at the middle of a saved file.
Rgba fileCentre(const std::string& path) {
    auto* image = new Image();
    Rgba pixel{};
    if (image->initFromFile(path)) pixel = imagePixel(image, kSide / 2, kSide / 2);
    image->release();
    return pixel;
}

// The scene: white over the window, and a blue dialog over its middle that
// nothing but the scene holds.
class RenderTextureSaveCallback : public test::RenderTextureHandlerTest {
protected:
    void SetUp() override {
        RenderTextureHandlerTest::SetUp();
        CountedLayer::alive = 0;
        scene->addChild(LayerColor::create(ColorRGBA(255, 255, 255, 255)));
        dialog = CountedLayer::create(ColorRGBA(0, 0, 255, 255), kDialogSide, kDialogSide);
        dialog->setPosition((kWidth - kDialogSide) / 2.0f, (kHeight - kDialogSide) / 2.0f);
        scene->addChild(dialog);
        stepFrame();
        expectPixel(readPixel(kWidth / 2, kHeight / 2), kBlue, "the dialog, before");
    }

    // Runs the steps from the handler; during the frame's draw, from a node
    // visited before the dialog, whose commands the render then walks.
    void runStepsFrom(Handler handler, const std::function<void()>& steps) {
        if (handler == Handler::FrameDraw) {
            scene->addChild(test::StepsInVisit::create(steps), -1);
        } else {
            runFrom(handler, steps);
        }
    }

    // A red pass with a green square in it, then the save.
    void passAndSave(RenderTexture* target, const char* file, const RenderTexture::SaveCallback& callback) {
        target->beginWithClear(1, 0, 0, 1);
        LayerColor::create(ColorRGBA(0, 255, 0, 255), kSide, kSide)->visit();
        target->end();
        EXPECT_TRUE(target->saveToFile(file, RenderTexture::ImageFormat::PNG, true, callback));
    }

    CountedLayer* dialog = nullptr;
};

// What the callback does once the file is written.
enum class Then {
    ClosesTheDialog,
    LetsTheRenderTextureGo,  // shown in the scene, and held by nothing else
    ReplacesTheScene,
    MakesAPassAndASave,
};

struct CallbackRow {
    const char* name;
    Then then;
    Rgba windowAfter;  // the middle of the window on the frame after
};

const CallbackRow kCallbackRows[] = {
    {"ClosesTheDialog", Then::ClosesTheDialog, kWhite},
    {"LetsTheRenderTextureGo", Then::LetsTheRenderTextureGo, kBlue},
    {"ReplacesTheScene", Then::ReplacesTheScene, kNothing},
    {"MakesAPassAndASave", Then::MakesAPassAndASave, kBlue},
};

class RenderTextureSaveCallbackRows : public RenderTextureSaveCallback,
                                      public ::testing::WithParamInterface<std::tuple<int, Handler>> {};

TEST_P(RenderTextureSaveCallbackRows, IsHeardOnceTheFrameThatWroteTheFileHasDrawnEverything) {
    const CallbackRow& row = kCallbackRows[std::get<0>(GetParam())];
    const Handler handler = std::get<1>(GetParam());

    RenderTexture* target = RenderTexture::create(kSide, kSide);
    ASSERT_NE(target, nullptr);
    // The canvas is shown by the scene, which alone holds it.
    target->setPosition(kSide / 2.0f, kSide / 2.0f);
    scene->addChild(target);

    std::vector<std::string> heard;
    unsigned int heardInFrame = 0;
    bool writtenWhenHeard = false;
    bool drawingWhenHeard = true;
    auto callback = [&](RenderTexture* saved, const std::string& path) {
        heard.push_back(path);
        heardInFrame = director()->getTotalFrames();
        writtenWhenHeard = std::filesystem::exists(path);
        drawingWhenHeard = director()->isDrawingScene() || director()->getRenderer()->isRendering();
        switch (row.then) {
            case Then::ClosesTheDialog:
                EXPECT_EQ(CountedLayer::alive, 1);
                dialog->removeFromParent();
                EXPECT_EQ(CountedLayer::alive, 0) << "the scene held it alone";
                break;
            case Then::LetsTheRenderTextureGo: saved->removeFromParent(); break;
            case Then::ReplacesTheScene: director()->replaceScene(Scene::create()); break;
            case Then::MakesAPassAndASave:
                saved->beginWithClear(0, 0, 1, 1);
                saved->end();
                EXPECT_TRUE(saved->saveToFile("then.png", RenderTexture::ImageFormat::PNG, true,
                                              [&heard](RenderTexture*, const std::string& path) {
                                                  heard.push_back(path);
                                              }));
                break;
        }
    };

    runStepsFrom(handler, [&] { passAndSave(target, "a.png", callback); });
    EXPECT_TRUE(heard.empty()) << "written by the next frame's render";
    const unsigned int writingFrame = director()->getTotalFrames();
    stepFrame();
    ASSERT_EQ(heard, std::vector<std::string>{scratch.path("a.png")});
    EXPECT_EQ(heardInFrame, writingFrame) << "heard in the frame whose render wrote the file";
    EXPECT_TRUE(writtenWhenHeard);
    EXPECT_FALSE(drawingWhenHeard) << "heard once everything is drawn";
    expectPixel(fileCentre(scratch.path("a.png")), kGreen, "a.png");

    stepFrame();
    stepFrame();
    expectPixel(readPixel(kWidth / 2, kHeight / 2), row.windowAfter, "the window's middle after");
    if (row.then == Then::MakesAPassAndASave) {
        EXPECT_EQ(heard, (std::vector<std::string>{scratch.path("a.png"), scratch.path("then.png")}));
        expectPixel(fileCentre(scratch.path("then.png")), kBlue, "then.png: the callback's pass");
    }
}

std::string callbackRowName(const ::testing::TestParamInfo<std::tuple<int, Handler>>& info) {
    return std::string(kCallbackRows[std::get<0>(info.param)].name) + test::handlerName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureSaveCallbackRows,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCallbackRows))),
                                            ::testing::Values(Handler::SchedulerCallback, Handler::TouchHandler,
                                                              Handler::FrameDraw)),
                         callbackRowName);

// Several saves of several render textures in one frame: each told once, in
// the order they were asked for, whatever order the frame's commands put
// them in.
TEST_F(RenderTextureSaveCallback, SavesAreToldInTheOrderAskedFor) {
    for (const Handler handler : {Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw}) {
        SCOPED_TRACE(test::handlerName(handler));
        std::vector<std::string> heard;
        auto note = [&heard](RenderTexture*, const std::string& path) {
            heard.push_back(std::filesystem::path(path).filename().string());
        };
        RenderTexture* back = RenderTexture::create(kSide, kSide);
        RenderTexture* front = RenderTexture::create(kSide, kSide);
        back->retain();
        front->retain();
        back->setGlobalZOrder(2);  // its commands come after the front's
        runStepsFrom(handler, [&] {
            passAndSave(back, "first.png", note);
            passAndSave(front, "second.png", note);
            EXPECT_TRUE(back->saveToFile("third.png", RenderTexture::ImageFormat::PNG, true, note));
        });
        stepFrame();
        stepFrame();
        EXPECT_EQ(heard, (std::vector<std::string>{"first.png", "second.png", "third.png"}));
        back->release();
        front->release();
    }
}

// "Save and quit": a save whose callback closes the dialog, then the end in
// the same handler. Between frames (a touch) the end comes before any
// render: the callback is told an empty path while the dialog still exists.
// From a timer or the frame's draw the frame's render writes the file first
// and the callback hears its path.
class RenderTextureSaveAndQuit : public RenderTextureSaveCallback,
                                 public ::testing::WithParamInterface<Handler> {};

TEST_P(RenderTextureSaveAndQuit, TheCallbackIsToldOnceWhileWhatItCapturedExists) {
    const Handler handler = GetParam();
    std::vector<std::string> heard;
    int aliveWhenHeard = -1;
    runStepsFrom(handler, [&] {
        RenderTexture* target = RenderTexture::create(kSide, kSide);
        passAndSave(target, "last.png", [&](RenderTexture*, const std::string& path) {
            heard.push_back(path);
            aliveWhenHeard = CountedLayer::alive;
            dialog->removeFromParent();
        });
        director()->end();
    });
    if (handler != Handler::TouchHandler) stepFrame();  // the end waits for the next pass
    endDirector();

    const bool written = handler != Handler::TouchHandler;
    EXPECT_EQ(heard, std::vector<std::string>{written ? scratch.path("last.png") : std::string()});
    EXPECT_EQ(std::filesystem::exists(scratch.path("last.png")), written);
    EXPECT_EQ(aliveWhenHeard, 1) << "the dialog was alive when the callback ran";
    EXPECT_EQ(CountedLayer::alive, 0) << "and went with the end";
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Handlers, RenderTextureSaveAndQuit,
                         ::testing::Values(Handler::SchedulerCallback, Handler::TouchHandler, Handler::FrameDraw),
                         [](const ::testing::TestParamInfo<Handler>& info) {
                             return std::string(test::handlerName(info.param));
                         });

// A node that asks for a save as its scene exits: at the director's end no
// render follows, and the callback is told so while the node still exists.
class SavesOnExit : public Node {
public:
    static SavesOnExit* create(RenderTexture* target, std::vector<std::string>* heard) {
        auto* node = new (std::nothrow) SavesOnExit(target, heard);
        node->init();
        node->autorelease();
        return node;
    }
    ~SavesOnExit() override { *_alive = false; }
    void onExit() override {
        Node::onExit();
        auto alive = _alive;
        _target->saveToFile("exit.png", RenderTexture::ImageFormat::PNG, true,
                            [this, heard = _heard, alive](RenderTexture*, const std::string& path) {
                                heard->push_back(path);
                                heard->push_back(*alive ? "alive" : "gone");
                                if (*alive) setName("told");
                            });
    }

private:
    SavesOnExit(RenderTexture* target, std::vector<std::string>* heard)
        : _target(target), _heard(heard), _alive(std::make_shared<bool>(true)) {}
    RenderTexture* _target;
    std::vector<std::string>* _heard;
    std::shared_ptr<bool> _alive;
};

TEST_F(RenderTextureSaveCallback, ASaveAskedForByASceneExitDuringTheEndIsTold) {
    RenderTexture* target = RenderTexture::create(kSide, kSide);
    scene->addChild(target);
    std::vector<std::string> heard;
    scene->addChild(SavesOnExit::create(target, &heard));
    stepFrame();
    {
        test::LogLines lines;
        endDirector();
        EXPECT_EQ(lines.count("\"" + scratch.path("exit.png") + "\" was not saved"), 1u);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"", "alive"}));
    EXPECT_EQ(AutoreleasePoolStack::getInstance()->getCurrentPool()->size(), 0u);
}

}  // namespace
}  // namespace tessel

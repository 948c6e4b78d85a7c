/*
 * Tests RenderTexture captures made outside and inside a frame's draw. A parameterised suite
 * crosses four kinds of drawn node, six ways of letting go of it right after the capture, and
 * three places the capture runs from. It checks that the saved PNG shows what was captured and
 * that the save callback is told the path, or an empty path when the director ends before any
 * render. Further tests check four things: a capture made during the draw is queued and drawn by
 * that frame's render, a capture outside the draw reads back at once, nested passes save
 * correctly, and repeated captures allocate nothing once warm.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "sprite_test_support.h"
#include "support/allocations/allocation_counter.h"
#include "support/gl_call_counter.h"
#include "support/pixel_checks.h"
#include "support/scratch_dir.h"
#include "tessel/content/action_instant.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/scheduler.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/label_atlas.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/render_texture.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite.h"

// Captures made outside the frame's draw (touch handlers, scheduler and
// action callbacks) followed by letting go of what they drew, before the
// frame's render.

namespace tessel {
namespace {

using test::expectPixel;
using test::imagePixel;
using test::Rgba;

// RGBA bytes; kClear is what the cleared render texture holds wherever the captured node drew
// nothing.
const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kMagenta{255, 0, 255, 255};

// Each kind reaches the pass through a different path: a colour layer, a sprite whose texture is
// held by nothing else, an atlas label, and a layer with a child drawn over it.
enum class Drawn { Layer, SpriteWithItsOwnTexture, Label, PanelWithADrawnChild };
// What happens to the drawn node right after the capture and before the frame renders.
enum class After { Nothing, NodeMovedAway, NodeRemoved, ParentRemoved, SceneReplaced, DirectorEnded };
enum class From { TouchHandler, SchedulerCallback, ActionCallback };
using CaptureRow = std::tuple<Drawn, After, From>;

class RenderTextureCaptures : public test::SpriteTest, public ::testing::WithParamInterface<CaptureRow> {
protected:
    // Each capture saves under the relative name "capture.png". Pointing the writable path at the
    // scratch directory makes that name land at scratch.path("capture.png"), where the check reads
    // it.
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        FileUtils::getInstance()->setWritablePath(scratch.path());
    }

    // The node the capture visits, inside `holder`, drawn in the middle of
    // the window; what the picture shows there and in a corner.
    Node* makeDrawn(Drawn kind, Rgba* centre, Rgba* corner) {
        const float midX = kWidth / 2.0f;
        const float midY = kHeight / 2.0f;
        TextureCache* cache = director()->getTextureCache();
        *corner = kClear;
        // For Layer the red layer fills the whole window, so the centre and the corner both expect
        // red.
        switch (kind) {
            case Drawn::Layer:
                *centre = *corner = kRed;
                return LayerColor::create(ColorRGBA(255, 0, 0, 255), kWidth, kHeight);
            case Drawn::SpriteWithItsOwnTexture: {
                // Removing the cache's entry right after creating the sprite leaves the rows that
                // remove or move the node capturing a texture that has no other holder.
                Texture2D* texture = test::makeSolidTexture("capture green", 16, 16, kGreen);
                Sprite* sprite = Sprite::createFromTexture(texture);
                cache->removeTexture("capture green");  // the sprite holds it alone
                sprite->setPosition(midX, midY);
                *centre = kGreen;
                return sprite;
            }
            case Drawn::Label: {
                // An 80-pixel-wide strip of 8×8 cells starting at '0' gives ten cells. Every cell
                // is solid blue, so "00" draws a 16×8 blue block centred by the anchor. Nearest
                // filtering keeps the sampled centre pixel pure blue.
                Texture2D* cells = test::makeSolidTexture("capture cells", 80, 8, kBlue);
                cells->setNearestFiltering();
                LabelAtlas* label = LabelAtlas::create();
                label->initWithString("00", cells, 8, 8, '0');
                cache->removeTexture("capture cells");
                label->setAnchorPoint(Vec2(0.5f, 0.5f));
                label->setPosition(midX, midY);
                *centre = kBlue;
                return label;
            }
            case Drawn::PanelWithADrawnChild: {
                auto* panel = LayerColor::create(ColorRGBA(255, 255, 255, 255), kWidth, kHeight);
                auto* child = LayerColor::create(ColorRGBA(255, 0, 255, 255), 20, 20);
                // The 20-pixel child is shifted back by half its side so that it covers the
                // window's centre pixel; the white panel stays visible in the corner.
                child->setPosition(midX - 10, midY - 10);
                panel->addChild(child);
                *centre = kMagenta;
                *corner = kWhite;
                return panel;
            }
        }
        // The switch returns for every listed kind; a nullptr here fails the assertion in the
        // test.
        return nullptr;
    }

    Scene* scene = nullptr;
    testing::ScratchDir scratch;
};

TEST_P(RenderTextureCaptures, WhatWasCapturedIsSavedWhateverHappensToItBeforeTheRender) {
    const Drawn kind = std::get<0>(GetParam());
    const After after = std::get<1>(GetParam());
    const From from = std::get<2>(GetParam());

    Rgba centre;
    Rgba corner;
    Node* holder = Node::create();
    Node* drawn = makeDrawn(kind, &centre, &corner);
    ASSERT_NE(drawn, nullptr);
    holder->addChild(drawn);
    scene->addChild(holder);
    stepFrame();  // shown, and held by the scene alone

    std::vector<std::string> heard;
    // Makes a new window-sized render texture for each capture, clears it to transparent, draws
    // only the drawn node into it, and asks for a PNG save whose callback appends the path it
    // reports.
    auto capture = [&] {
        RenderTexture* target = RenderTexture::create(kWidth, kHeight);
        ASSERT_NE(target, nullptr);
        target->beginWithClear(0, 0, 0, 0);
        drawn->visit();
        target->end();
        target->saveToFile("capture.png", RenderTexture::ImageFormat::PNG, true,
                           [&heard](RenderTexture*, const std::string& path) { heard.push_back(path); });
    };
    auto letGo = [&] {
        switch (after) {
            case After::Nothing: break;
            case After::NodeMovedAway: drawn->setPosition(-500, -500); break;
            case After::NodeRemoved: drawn->removeFromParent(); break;
            case After::ParentRemoved: holder->removeFromParent(); break;
            case After::SceneReplaced: director()->replaceScene(Scene::create()); break;
            case After::DirectorEnded: director()->end(); break;
        }
    };

    // Only its address is used, as the shared owner key of the two timers.
    int timerTarget = 0;
    switch (from) {
        case From::TouchHandler:
            inATouchHandler([&] {
                capture();
                letGo();
            });
            break;
        case From::SchedulerCallback: {
            // Two callbacks of one update: the second lets go of what the
            // first drew.
            Scheduler* scheduler = director()->getScheduler();
            // Both timers share the target and differ only by key. Scheduled in this order, the
            // capture runs before the let-go within one update.
            scheduler->schedule([&](float) { capture(); }, &timerTarget, 0.0f, 0, 0.0f, false, "capture");
            scheduler->schedule([&](float) { letGo(); }, &timerTarget, 0.0f, 0, 0.0f, false, "let go");
            stepFrame();  // a new timer's first update only starts it
            break;
        }
        case From::ActionCallback:
            scene->runAction(CallFuncN::create([&](Node*) {
                capture();
                letGo();
            }));
            break;
    }
    // From a touch, director()->end() has already run between frames. The timer and action rows
    // need one more step for the end to happen.
    if (after == After::DirectorEnded) {
        if (from != From::TouchHandler) stepFrame();  // the end waits for the next pass
    } else {
        // Every row that keeps the director running steps two frames, so the capture is rendered
        // and its save reported before the director ends.
        stepFrame();
        stepFrame();
    }
    endDirector();
    // Draining the current autorelease pool lets go of the objects the test made, including the
    // capture's render texture, before the file is read.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

    // A capture made in a frame's update is saved by that frame's render;
    // one made between frames waits for a render the director's end prevents.
    const bool written = !(after == After::DirectorEnded && from == From::TouchHandler);
    // The callback is always called exactly once. When nothing was written it reports an empty
    // path.
    ASSERT_EQ(heard, std::vector<std::string>{written ? scratch.path("capture.png") : std::string()});
    if (!written) return;
    auto* image = new Image();
    ASSERT_TRUE(image->initFromFile(scratch.path("capture.png")));
    expectPixel(imagePixel(image, kWidth / 2, kHeight / 2), centre, "centre");
    // Pixel (1,1) lies outside the centred sprite and label, so those rows expect kClear there,
    // the layer rows their layer's colour.
    expectPixel(imagePixel(image, 1, 1), corner, "corner");
    image->release();
}

// The name arrays are indexed by the enum values, so their order must follow the enum
// declarations.
std::string captureRowName(const ::testing::TestParamInfo<CaptureRow>& info) {
    static const char* const drawn[] = {"Layer", "SpriteWithItsOwnTexture", "Label", "PanelWithADrawnChild"};
    static const char* const after[] = {"ThenNothing",     "ThenMovedAway",       "ThenRemoved",
                                        "ThenParentRemoved", "ThenSceneReplaced", "ThenDirectorEnded"};
    static const char* const from[] = {"FromATouch", "FromATimer", "FromAnAction"};
    return std::string(drawn[static_cast<int>(std::get<0>(info.param))]) +
           after[static_cast<int>(std::get<1>(info.param))] + from[static_cast<int>(std::get<2>(info.param))];
}

// Combine yields 4 × 6 × 3 = 72 rows.
INSTANTIATE_TEST_SUITE_P(Rows, RenderTextureCaptures,
                         ::testing::Combine(::testing::Values(Drawn::Layer, Drawn::SpriteWithItsOwnTexture,
                                                             Drawn::Label, Drawn::PanelWithADrawnChild),
                                            ::testing::Values(After::Nothing, After::NodeMovedAway,
                                                              After::NodeRemoved, After::ParentRemoved,
                                                              After::SceneReplaced, After::DirectorEnded),
                                            ::testing::Values(From::TouchHandler, From::SchedulerCallback,
                                                              From::ActionCallback)),
                         captureRowName);

class RenderTextureCaptureTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        // A first frame gets the scene running before each test adds nodes.
        stepFrame();
    }
    Scene* scene = nullptr;
};

// Captures into its render texture as it is visited by the frame's draw.
class CapturingNode : public Node {
public:
    // The target and the picture are stored without being retained; the caller keeps them alive
    // for the frame.
    static CapturingNode* create(RenderTexture* target, Node* picture) {
        auto* node = new CapturingNode(target, picture);
        node->init();
        node->autorelease();
        return node;
    }
    // Runs inside the frame's draw: the pass is cleared to green, the picture is visited into it,
    // and the pass is ended. Reading back at once shows the texture before the queued commands
    // run, and the test expects kClear there. The node's own children are then visited as usual.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        _target->beginWithClear(0, 1, 0, 1);
        _picture->visit();
        _target->end();
        // Queued with the frame's commands: not drawn yet.
        Image* now = _target->newImage(true);
        pixelAtEnd = imagePixel(now, 2, 2);
        now->release();
        Node::visit(renderer, parentTransform, parentFlags);
    }
    using Node::visit;
    Rgba pixelAtEnd{};

private:
    CapturingNode(RenderTexture* target, Node* picture) : _target(target), _picture(picture) {}
    RenderTexture* _target;
    Node* _picture;
};

// The capturing node is added before the render texture, so its pass is queued ahead of the
// texture's own draw in the same frame. The half-width red picture gives red on the left and the
// green clear colour on the right.
TEST_F(RenderTextureCaptureTest, ACaptureDuringTheFrameDrawIsDrawnByTheFrameRenderInItsPlace) {
    RenderTexture* target = RenderTexture::create(kWidth, kHeight);
    target->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    Node* picture = LayerColor::create(ColorRGBA(255, 0, 0, 255), kWidth / 2.0f, kHeight);
    // The capturing node first, then the render texture shows the capture in
    // the same frame.
    CapturingNode* capturing = CapturingNode::create(target, picture);
    scene->addChild(capturing);
    scene->addChild(target);
    stepFrame();
    expectPixel(capturing->pixelAtEnd, kClear, "before the frame's render");
    expectPixel(readPixel(4, 4), kRed, "left half, drawn in this frame");
    expectPixel(readPixel(kWidth - 4, 4), kGreen, "right half, the clear colour");
}

// Outside the draw, end() leaves the picture readable straight away, before any frame has
// rendered.
TEST_F(RenderTextureCaptureTest, ACaptureOutsideTheDrawHoldsItsPictureAtOnce) {
    RenderTexture* target = RenderTexture::create(16, 16);
    target->setPosition(8, 8);
    scene->addChild(target);
    LayerColor* picture = LayerColor::create(ColorRGBA(0, 0, 255, 255), 16, 16);
    target->beginWithClear(0, 0, 0, 0);
    picture->visit();
    target->end();
    Image* image = target->newImage(true);
    ASSERT_NE(image, nullptr);
    expectPixel(imagePixel(image, 8, 8), kBlue, "read back before any frame");
    image->release();
    stepFrame();
    expectPixel(readPixel(8, 8), kBlue, "shown by the scene");
}

// The inner pass is drawn into its own texture, and then inner's visit draws that texture into the
// outer pass, cleared to blue. The saved outer picture must show red at its centre even though the
// layer is freed and the inner texture drained before the frame renders.
TEST_F(RenderTextureCaptureTest, APassInsideAnotherOutsideTheDrawIsDrawnFirstAndBothMayBeLetGo) {
    testing::ScratchDir scratch;
    FileUtils::getInstance()->setWritablePath(scratch.path());
    std::vector<std::string> heard;
    {
        RenderTexture* outer = RenderTexture::create(16, 16);
        RenderTexture* inner = RenderTexture::create(16, 16);
        inner->setPosition(8, 8);
        auto* layer = LayerColor::create(ColorRGBA(255, 0, 0, 255), 16, 16);
        layer->retain();
        outer->beginWithClear(0, 0, 1, 1);
        inner->beginWithClear(0, 0, 0, 0);
        layer->visit();
        inner->end();
        // The inner picture, shown by its sprite inside the outer pass.
        inner->visit();
        outer->end();
        outer->saveToFile("outer.png", RenderTexture::ImageFormat::PNG, true,
                          [&heard](RenderTexture*, const std::string& path) { heard.push_back(path); });
        layer->release();  // freed before any render
    }
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();  // the inner render texture goes too
    stepFrame();
    ASSERT_EQ(heard, std::vector<std::string>{scratch.path("outer.png")});
    auto* image = new Image();
    ASSERT_TRUE(image->initFromFile(scratch.path("outer.png")));
    expectPixel(imagePixel(image, 8, 8), kRed, "the inner picture inside the outer one");
    image->release();
}

// Three warm-up frames let the caches and buffers reach their size. The next five frames count
// every allocation across one capture and one main loop. The picture is retained because no scene
// holds it.
TEST_F(RenderTextureCaptureTest, ACaptureEveryFrameOutsideTheDrawAllocatesNothingOnceWarm) {
    RenderTexture* target = RenderTexture::create(16, 16);
    scene->addChild(target);
    Node* picture = Node::create();
    picture->addChild(LayerColor::create(ColorRGBA(255, 0, 0, 255), 8, 16));
    picture->addChild(Sprite::createFromTexture(test::makeSolidTexture("warm", 4, 4, kGreen)));
    picture->retain();
    auto capture = [&] {
        target->beginWithClear(0, 0, 0, 0);
        picture->visit();
        target->end();
    };
    for (int frame = 0; frame < 3; ++frame) {
        capture();
        stepFrame();
    }
    // The test build's GL call log allocates; the engine must not.
    test::GLCallCounter::setRecording(false);
    long allocations = 0;
    for (int frame = 0; frame < 5; ++frame) {
        // Advancing the clock by one sixtieth of a second gives mainLoop a frame to run. Making
        // the view current matches what stepFrame does before each frame.
        clock().advance(1.0 / 60);
        view()->makeCurrent();
        test::AllocationCounter counter;
        capture();
        director()->mainLoop();
        allocations += counter.count();
    }
    test::GLCallCounter::setRecording(true);
    EXPECT_EQ(allocations, 0);
    picture->release();
}

}  // namespace
}  // namespace tessel

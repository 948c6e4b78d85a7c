/*
 * Tests the scene layers inside a running scene: how a plain Layer is sized and describes itself,
 * the corner colours and drawn pixels of LayerColor and LayerGradient, and how the touch,
 * accelerometer and keyboard switches register and replace event listeners. Before each test, the
 * LayerTest fixture runs a fresh Scene through the director and steps one frame. Its helpers
 * inject touches through the view and acceleration samples through the event dispatcher.
 * ProbeLayer records what reaches its handlers, and DeviceRecorder sits in front of the installed
 * DeviceServices to log accelerometer requests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sprite_test_support.h"
#include "support/frame_capture.h"
#include "tessel/core/acceleration.h"
#include "tessel/core/console.h"
#include "tessel/core/device_services.h"
#include "tessel/core/event_acceleration.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_keyboard.h"
#include "tessel/core/event_listener.h"
#include "tessel/renderer/renderer.h"
#include "tessel/scene/layer.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Each of the four channels is compared within 1e-4, so colours derived from 8-bit values still
// match without exact float equality; for example, alpha 128 becomes 128/255 = 0.50196.
void expectColor(const ColorRGBAFloat& actual, const ColorRGBAFloat& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4) << what;
}

// Only channels 0 to 2 are compared, so the alpha read back from the frame is never checked. The
// default tolerance of 3 absorbs rounding in blending.
void expectPixel(const Rgba& actual, const Rgba& expected, const std::string& what, int tolerance = 3) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

// A layer that counts what reaches its handlers.
class ProbeLayer : public Layer {
public:
    // The layer is initialised and then autoreleased, so a test must add it to a scene or retain
    // it before the pool drains.
    static ProbeLayer* create() {
        auto* layer = new ProbeLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // Returning true claims the touch. oneByOne counts touches delivered one at a time, while
    // allAtOnce adds the size of each batched begin.
    bool onTouchBegan(Touch*, Event*) override {
        ++oneByOne;
        return true;
    }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        allAtOnce += static_cast<int>(touches.size());
    }
    void onAcceleration(Acceleration* acceleration, Event*) override {
        ++accelerations;
        lastX = acceleration->x;
    }
    void onKeyPressed(int keyCode, Event*) override { pressed.push_back(keyCode); }
    // Release codes are stored negated, so the expected {-5} proves the release went through this
    // handler and not onKeyPressed.
    void onKeyReleased(int keyCode, Event*) override { released.push_back(-keyCode); }

    // These are public counters that tests read directly after dispatching events.
    int oneByOne = 0;
    int allAtOnce = 0;
    int accelerations = 0;
    double lastX = 0;
    std::vector<int> pressed;
    std::vector<int> released;
};

class LayerTest : public test::SpriteTest {
protected:
    // The scene is run and stepped once so that it is already running when a test adds layers.
    // Listeners of a layer outside the running scene stay paused, as the last test shows.
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        stepFrame();
    }

    // The counter is pre-incremented, so every begin/end pair carries a new id starting at 1 and
    // counts as a separate touch.
    void touchAt(float x, float y) {
        const intptr_t id = ++touchId;
        view()->handleTouchesBegin(1, &id, &x, &y);
        view()->handleTouchesEnd(1, &id, &x, &y);
    }

    // The sample goes straight to the event dispatcher, bypassing the device. Only a registered
    // acceleration listener decides whether it arrives.
    void accelerate(double x) {
        Acceleration sample;
        sample.x = x;
        EventAcceleration event(sample);
        director()->getEventDispatcher()->dispatchEvent(&event);
    }

    Scene* scene = nullptr;
    intptr_t touchId = 0;
};

// The content size is taken from the window when the layer is created. Changing the design
// resolution afterwards leaves it unchanged.
TEST_F(LayerTest, LayersTakeTheWindowSizeOnceAndDescribeThemselves) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(kWidth, kHeight));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    layer->setTag(7);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
    LayerColor* color = LayerColor::create();
    color->setTag(8);
    EXPECT_EQ(color->getDescription(), "<LayerColor | Tag = 8>");
    LayerGradient* gradient = LayerGradient::create();
    gradient->setTag(9);
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = 9>");

    // A later change of the design resolution leaves existing layers alone.
    view()->setDesignResolutionSize(32, 24, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(layer->getContentSize(), Size(kWidth, kHeight));
}

TEST_F(LayerTest, ColorLayerCornersFollowColourOpacityAndSize) {
    LayerColor* layer = LayerColor::create(ColorRGBA(255, 0, 0, 128), 20, 10);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::STRAIGHT_ALPHA);
    // With opacity 128, every corner gets alpha 128/255 = 0.50196.
    for (const ColorRGBAFloat& c : layer->getCornerColors()) expectColor(c, {1, 0, 0, 0.50196f}, "corner");
    const std::array<Vec2, 4> corners{Vec2(0, 0), Vec2(20, 0), Vec2(0, 10), Vec2(20, 10)};
    EXPECT_EQ(layer->getCornerPositions(), corners);

    layer->setContentSize(Size(30, 5));
    EXPECT_EQ(layer->getCornerPositions()[3], Vec2(30, 5));

    // Transparent, but the command is still issued.
    layer->setOpacity(0);
    // Opacity 0 zeroes every corner's alpha, yet the frame still draws one batch of 4 vertices.
    for (const ColorRGBAFloat& c : layer->getCornerColors()) EXPECT_EQ(c.a, 0.0f);
    scene->addChild(layer);
    stepFrame();
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director()->getRenderer()->getDrawnVertices(), 4);

    // The default layer is transparent black at the window size.
    LayerColor* plain = LayerColor::create();
    EXPECT_EQ(plain->getContentSize(), Size(kWidth, kHeight));
    expectColor(plain->getCornerColors()[0], {0, 0, 0, 0}, "default");
}

TEST_F(LayerTest, GradientCornersFollowTheVectorWithCompressedInterpolation) {
    struct Case {
        Vec2 along;
        std::array<float, 4> startWeights;  // per corner: LB, RB, LT, RT
    };
    // Each start weight w gives red = w and blue = 1 - w. Alpha runs from the end alpha, 51/255 =
    // 0.2, up to 1. The diagonal (3,3) puts the start at LB (1) and the end at RT (0), leaving the
    // other two corners at 0.5.
    const Case cases[] = {
        {Vec2(0, -1), {0, 0, 1, 1}},          // top start, bottom end
        {Vec2(1, 0), {1, 0, 1, 0}},           // left start, right end (compressed to the edges)
        {Vec2(3, 3), {1, 0.5f, 0.5f, 0}},     // diagonal
        {Vec2(0, 0), {1, 1, 1, 1}},           // no vector: the plain start colour
    };
    for (const Case& c : cases) {
        LayerGradient* layer = LayerGradient::create(ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 255, 51), c.along);
        EXPECT_TRUE(layer->isCompressedInterpolation());
        for (int i = 0; i < 4; ++i) {
            const float w = c.startWeights[i];
            // For example, w = 0.5 gives alpha 0.2 + 0.8 * 0.5 = 0.6. A zero vector keeps alpha at
            // 1 on every corner.
            const float alpha = c.along == Vec2(0, 0) ? 1.0f : 0.2f + (1.0f - 0.2f) * w;
            expectColor(layer->getCornerColors()[i], {w, 0, 1 - w, alpha},
                        "vector " + std::to_string(c.along.x) + "," + std::to_string(c.along.y) + " corner " +
                            std::to_string(i));
        }
    }

    // The start colour is the node's colour and cascades; opacity scales both ends.
    LayerGradient* layer = LayerGradient::create(ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 255, 255));
    layer->setStartColor(ColorRGB(0, 255, 0));
    layer->setEndColor(ColorRGB(0, 0, 0));
    // Opacity 51 scales both ends down to 0.2, overriding their original alpha of 255.
    layer->setOpacity(51);
    expectColor(layer->getCornerColors()[2], {0, 1, 0, 0.2f}, "top after setters");
    expectColor(layer->getCornerColors()[0], {0, 0, 0, 0.2f}, "bottom after setters");
    // A vector of (-1,0) flips the direction so the start colour lands on the right. RB, at index
    // 1, therefore takes the green start.
    layer->setVector(Vec2(-1, 0));
    expectColor(layer->getCornerColors()[1], {0, 1, 0, 0.2f}, "right start after vector");
}

TEST_F(LayerTest, ColourAndGradientLayersDrawTheirCornerColours) {
    LayerColor* translucent = LayerColor::create(ColorRGBA(255, 0, 0, 128), 16, 16);
    translucent->setPosition(4, 4);
    scene->addChild(translucent);

    LayerGradient* horizontal =
        LayerGradient::create(ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 255, 255), Vec2(1, 0));
    horizontal->setContentSize(Size(40, 10));
    horizontal->setPosition(24, 2);
    scene->addChild(horizontal);

    LayerGradient* vertical = LayerGradient::create(ColorRGBA(0, 255, 0, 255), ColorRGBA(0, 0, 0, 255));
    vertical->setContentSize(Size(20, 30));
    vertical->setPosition(30, 16);
    scene->addChild(vertical);

    stepFrame();
    // Straight-alpha blending of red at alpha 128 over black leaves about 128 in the red channel.
    expectPixel(readPixel(10, 10), {128, 0, 0, 0}, "straight alpha red over black");
    expectPixel(readPixel(2, 2), {0, 0, 0, 0}, "outside");
    // The horizontal gradient spans x 24 to 63. Pixels near either edge come out close to pure red
    // or pure blue, and x = 44 sits about halfway between them.
    expectPixel(readPixel(24, 6), {249, 0, 6, 0}, "gradient left edge", 4);
    expectPixel(readPixel(63, 6), {6, 0, 249, 0}, "gradient right edge", 4);
    expectPixel(readPixel(44, 6), {125, 0, 128, 0}, "gradient middle", 4);
    expectPixel(readPixel(40, 45), {0, 249, 0, 0}, "vertical top", 4);
    expectPixel(readPixel(40, 16), {0, 4, 0, 0}, "vertical bottom", 4);
    // Each of the three layers issues its own batch.
    EXPECT_EQ(director()->getRenderer()->getDrawnBatches(), 3);

    testing::saveFramePng("layers.png", kWidth, kHeight);
}

TEST_F(LayerTest, TouchModeAndSwallowingReplaceTheListenerOnlyWhileEnabled) {
    ProbeLayer* layer = ProbeLayer::create();
    scene->addChild(layer);

    // Disabled: the mode is only stored.
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);

    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    ASSERT_NE(first, nullptr);
    touchAt(10, 10);
    EXPECT_EQ(layer->allAtOnce, 1);
    EXPECT_EQ(layer->oneByOne, 0);

    // Retaining the old listener keeps it alive so isRegistered can be checked after the mode
    // change replaces it.
    first->retain();
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_FALSE(first->isRegistered());
    first->release();
    EventListener* second = layer->getTouchListener();
    ASSERT_NE(second, nullptr);
    touchAt(10, 10);
    EXPECT_EQ(layer->allAtOnce, 1);
    EXPECT_EQ(layer->oneByOne, 1);

    // Turning off swallowing still delivers the touch to this layer.
    layer->setSwallowsTouches(false);
    EXPECT_FALSE(layer->isSwallowsTouches());
    touchAt(10, 10);
    EXPECT_EQ(layer->oneByOne, 2);

    // Disabling touch removes the listener, so later touches reach no handler.
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    touchAt(10, 10);
    EXPECT_EQ(layer->oneByOne, 2);
}

// Passes the device requests on to the installed device and notes them.
class DeviceRecorder : public DeviceServices {
public:
    // The recorder installs itself on construction and reinstalls the previous service on
    // destruction. Because the test creates it on the stack, the original device is restored when
    // the test ends.
    DeviceRecorder() : _next(DeviceServices::get()) { DeviceServices::install(this); }
    ~DeviceRecorder() override { DeviceServices::install(_next); }
    void setAccelerometerEnabled(bool enabled) override {
        calls.push_back(enabled ? "on" : "off");
        if (_next) _next->setAccelerometerEnabled(enabled);
    }
    void setAccelerometerInterval(float interval) override {
        // std::to_string prints the float it received, so the test builds its expected string from
        // 0.1f.
        calls.push_back("interval " + std::to_string(interval));
        if (_next) _next->setAccelerometerInterval(interval);
    }
    std::vector<std::string> calls;

private:
    DeviceServices* _next;
};

TEST_F(LayerTest, AccelerometerAndKeyboardSwitchesRegisterOneListener) {
    DeviceRecorder device;
    ProbeLayer* layer = ProbeLayer::create();
    scene->addChild(layer);

    // Enabling twice leaves a single listener, and the device sees only one "on".
    layer->setAccelerometerEnabled(true);
    layer->setAccelerometerEnabled(true);
    accelerate(0.25);
    EXPECT_EQ(layer->accelerations, 1);
    // 0.25 is exactly representable, so exact equality is safe here.
    EXPECT_EQ(layer->lastX, 0.25);
    // The double 0.1 reaches the device as a float, which is why the expected entry is built from
    // 0.1f.
    layer->setAccelerometerInterval(0.1);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    accelerate(0.5);
    EXPECT_EQ(layer->accelerations, 1);

    // The device was switched on, paced and off once each.
    const std::vector<std::string> expected = {"on", "interval " + std::to_string(0.1f), "off"};
    EXPECT_EQ(device.calls, expected);

    layer->setKeyboardEnabled(true);
    // Turning on the keypad alongside the keyboard still yields a single press record, because
    // only one listener is registered.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeypadEnabled());
    EventKeyboard press(5, true);
    EventKeyboard release(5, false);
    director()->getEventDispatcher()->dispatchEvent(&press);
    director()->getEventDispatcher()->dispatchEvent(&release);
    EXPECT_EQ(layer->pressed, std::vector<int>{5});
    EXPECT_EQ(layer->released, std::vector<int>{-5});
    layer->setKeyboardEnabled(false);
    director()->getEventDispatcher()->dispatchEvent(&press);
    EXPECT_EQ(layer->pressed.size(), 1u);

    // Listeners of a layer off the running scene are paused.
    layer->setKeyboardEnabled(true);
    // Once the layer leaves the running scene, its re-enabled keyboard listener is paused, so the
    // press is not recorded.
    layer->removeFromParent();
    director()->getEventDispatcher()->dispatchEvent(&press);
    EXPECT_EQ(layer->pressed.size(), 1u);
}

}  // namespace
}  // namespace tessel

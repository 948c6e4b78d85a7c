#pragma once

#include <functional>
#include <string>
#include <utility>

#include "sprite_test_support.h"
#include "support/pixel_checks.h"
#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/scheduler.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/image.h"
#include "tessel/scene/layer_color.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {

// Where a user's code runs: a timer's callback, a touch between frames, or
// the frame's draw (a node's visit).
enum class Handler { SchedulerCallback, TouchHandler, FrameDraw };

// The side of the render textures the pass tests fill, in points.
constexpr int kPassSide = 16;

// The green square: 8 x 8 at the corner.
inline LayerColor* greenSquare() { return LayerColor::create(ColorRGBA(0, 255, 0, 255), 8, 8); }

// The pixel of a saved file of such a render texture (row 0 at the top) at a
// texture position (origin bottom left).
inline Rgba filePixel(const std::string& path, int x, int y) {
    auto* image = new Image();
    Rgba pixel{};
    if (image->initFromFile(path)) pixel = imagePixel(image, x, kPassSide - 1 - y);
    image->release();
    return pixel;
}

inline const char* handlerName(Handler handler) {
    static const char* const names[] = {"FromATimer", "FromATouch", "DuringTheFrameDraw"};
    return names[static_cast<int>(handler)];
}

// Runs its steps once, as the frame's draw visits it.
class StepsInVisit : public Node {
public:
    static StepsInVisit* create(std::function<void()> steps) {
        auto* node = new StepsInVisit(std::move(steps));
        node->init();
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        if (_steps) {
            _steps();
            _steps = nullptr;
        }
        Node::visit(renderer, parentTransform, parentFlags);
    }
    using Node::visit;

private:
    explicit StepsInVisit(std::function<void()> steps) : _steps(std::move(steps)) {}
    std::function<void()> _steps;
};

// Queues a custom command each time it is visited, running what it holds.
class CommandNode : public Node {
public:
    static CommandNode* create(std::function<void()> function) {
        auto* node = new CommandNode();
        node->init();
        node->_command.func = std::move(function);
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& /*parentTransform*/, uint32_t /*parentFlags*/) override {
        _command.init(0.0f);
        renderer->addCommand(&_command);
    }
    using Node::visit;

private:
    CustomCommand _command;
};

// A running scene and a writable folder of the test's own.
class RenderTextureHandlerTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        FileUtils::getInstance()->setWritablePath(scratch.path());
        stepFrame();
    }

    // Runs the steps from the handler: a timer's callback (by the end of
    // the frame this runs), a touch between frames, or the next frame's draw.
    void runFrom(Handler handler, const std::function<void()>& steps) {
        switch (handler) {
            case Handler::SchedulerCallback:
                director()->getScheduler()->schedule([steps](float) { steps(); }, &_timerTarget, 0.0f, 0, 0.0f,
                                                     false, "steps");
                stepFrame();  // a new timer's first update only starts it
                break;
            case Handler::TouchHandler: inATouchHandler(steps); break;
            case Handler::FrameDraw: scene->addChild(StepsInVisit::create(steps)); break;
        }
    }

    Scene* scene = nullptr;
    ::tessel::testing::ScratchDir scratch;

private:
    int _timerTarget = 0;
};

}  // namespace test
}  // namespace tessel

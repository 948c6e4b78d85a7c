#pragma once

#include <functional>
#include <utility>

#include "sprite_test_support.h"
#include "support/scratch_dir.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/scheduler.h"
#include "tessel/scene/node.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {

// Where a user's code runs: a timer's callback, a touch between frames, or
// the frame's draw (a node's visit).
enum class Handler { SchedulerCallback, TouchHandler, FrameDraw };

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

#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "scene/sprite_test_support.h"
#include "tessel/scene/scene.h"

namespace tessel {
namespace test {

using Rgba = std::array<uint8_t, 4>;

// A running scene on the 64 x 48 headless view, with touches given in world
// points (origin bottom left).
class UiTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        stepFrame();
    }

    void touchBegin(float x, float y, intptr_t id = 1) { send(0, x, y, id); }
    void touchMove(float x, float y, intptr_t id = 1) { send(1, x, y, id); }
    void touchEnd(float x, float y, intptr_t id = 1) { send(2, x, y, id); }
    void touchCancel(float x, float y, intptr_t id = 1) { send(3, x, y, id); }
    void tap(float x, float y) {
        touchBegin(x, y);
        touchEnd(x, y);
    }

    static void expectPixel(const Rgba& actual, const Rgba& expected, const std::string& what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
    }

    Scene* scene = nullptr;

private:
    void send(int phase, float x, float y, intptr_t id) {
        // The view takes surface pixels with the origin at the top left.
        const float vx = x;
        const float vy = static_cast<float>(kHeight) - y;
        switch (phase) {
        case 0:
            view()->handleTouchesBegin(1, &id, &vx, &vy);
            break;
        case 1:
            view()->handleTouchesMove(1, &id, &vx, &vy);
            break;
        case 2:
            view()->handleTouchesEnd(1, &id, &vx, &vy);
            break;
        default:
            view()->handleTouchesCancel(1, &id, &vx, &vy);
            break;
        }
    }
};

}  // namespace test
}  // namespace tessel

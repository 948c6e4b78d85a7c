#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "manual_clock.h"
#include "tessel/core/director.h"
#include "tessel/platform/linux/gl_view_impl.h"

namespace tessel {
namespace test {

// A director drawing into a real headless GL view (OpenGL ES 2.0, RGBA8,
// depth 24, stencil 8) with a manual clock behind its frame deltas. Each
// test starts with a fresh director, view and touch table; the director is
// purged afterwards unless the test ended it.
class HeadlessDirectorTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    Director* director() const { return Director::getInstance(); }
    GLViewImpl* view() const { return _view; }
    ManualClock& clock() { return _clock; }

    // Moves the clock on by `seconds` and runs one pass of the main loop,
    // with the view's context current.
    void stepFrame(double seconds = 1.0 / 60);
    // Ends the director and runs the pass that purges it.
    void endDirector();
    // Runs `handler` from a touch-began listener ahead of every other, as a
    // finger touching down between frames does; the finger lifts after it.
    void inATouchHandler(const std::function<void()>& handler);

    // The RGBA bytes of one surface pixel (origin bottom left).
    std::array<uint8_t, 4> readPixel(int x, int y) const;

private:
    ManualClock _clock;
    GLViewImpl* _view = nullptr;
    bool _purged = false;
};

}  // namespace test
}  // namespace tessel

/*
 * Checks the view's resolution policies and touch handling against a headless director. The tests'
 * comments take the director's frame as 64 x 48 pixels. The first part sets frame and design sizes
 * and compares scale, adjusted design, viewport and visible area with hand-computed values. It
 * then checks that viewport and scissor calls convert design points to pixels in GL state. The
 * second part feeds raw touch identifiers through the view's handle entry points and records what
 * an all-at-once listener receives, showing how identifiers map to a fixed slot table whose slot
 * numbers are the Touch ids listeners see.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/headless_director.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/event_touch.h"
#include "tessel/core/touch.h"

namespace tessel {
namespace {

using GLViewTest = test::HeadlessDirectorTest;

// Expected scale per axis, the design size after the policy adjusts it, and the viewport in frame
// pixels.
struct PolicyCase {
    Size frame;
    Size design;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    Size adjustedDesign;
    Rect viewport;
};

// FIXED_WIDTH case: scale is 640/768, about 0.833. The height becomes 1136/0.833, rounded to 1364,
// and the viewport height 1364 x 0.833, about 1136.67, is centred. NO_BORDER takes the larger
// scale, 2, so the 1000 x 1000 viewport sits 250 below the frame. EXACT_FIT scales each axis
// separately.
TEST_F(GLViewTest, ResolutionPoliciesFitTheDesignToTheFrame) {
    const PolicyCase cases[] = {
        {{640, 1136}, {768, 1024}, ResolutionPolicy::FIXED_WIDTH, 640.0f / 768, 640.0f / 768, {768, 1364},
         {0, (1136 - 1364 * (640.0f / 768)) / 2, 640, 1364 * (640.0f / 768)}},
        {{1536, 2048}, {768, 1024}, ResolutionPolicy::SHOW_ALL, 2, 2, {768, 1024}, {0, 0, 1536, 2048}},
        {{1000, 500}, {500, 500}, ResolutionPolicy::NO_BORDER, 2, 2, {500, 500}, {0, -250, 1000, 1000}},
        {{1000, 500}, {500, 1000}, ResolutionPolicy::EXACT_FIT, 2, 0.5f, {500, 1000}, {0, 0, 1000, 500}},
        {{640, 1136}, {768, 1024}, ResolutionPolicy::FIXED_HEIGHT, 1136.0f / 1024, 1136.0f / 1024, {577, 1024},
         {(640 - 577 * (1136.0f / 1024)) / 2, 0, 577 * (1136.0f / 1024), 1136}},
    };
    for (const PolicyCase& c : cases) {
        // Tags any failure with the policy's numeric value.
        SCOPED_TRACE(static_cast<int>(c.policy));
        view()->setFrameSize(c.frame.width, c.frame.height);
        view()->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        EXPECT_FLOAT_EQ(view()->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view()->getScaleY(), c.scaleY);
        EXPECT_EQ(view()->getDesignResolutionSize(), c.adjustedDesign);
        const Rect& vp = view()->getViewPortRect();
        EXPECT_FLOAT_EQ(vp.origin.x, c.viewport.origin.x);
        EXPECT_FLOAT_EQ(vp.origin.y, c.viewport.origin.y);
        EXPECT_FLOAT_EQ(vp.size.width, c.viewport.size.width);
        EXPECT_FLOAT_EQ(vp.size.height, c.viewport.size.height);
        EXPECT_EQ(director()->getWinSize(), c.adjustedDesign) << "the window follows the design";
    }
}

// Rounding the design height up to 1364 makes the viewport 0.67 pixel taller than the frame, split
// evenly above and below.
TEST_F(GLViewTest, FixedWidthOnATallPhoneOverhangsByAThirdOfAPixel) {
    view()->setFrameSize(640, 1136);
    view()->setDesignResolutionSize(768, 1024, ResolutionPolicy::FIXED_WIDTH);
    EXPECT_NEAR(view()->getScaleX(), 0.833333f, 1e-6);
    EXPECT_EQ(view()->getDesignResolutionSize().height, 1364);
    EXPECT_NEAR(view()->getViewPortRect().origin.y, -0.3333f, 1e-3);
    EXPECT_NEAR(view()->getViewPortRect().size.height, 1136.6667f, 1e-3);
}

// With scale 2 the frame shows 1000/2 by 500/2 design points. The hidden 250 rows are split
// evenly, so the visible area starts at y 125.
TEST_F(GLViewTest, NoBorderShowsOnlyTheVisiblePartOfTheDesign) {
    view()->setFrameSize(1000, 500);
    view()->setDesignResolutionSize(500, 500, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(view()->getVisibleSize(), Size(500, 250));
    EXPECT_EQ(view()->getVisibleOrigin(), Vec2(0, 125));
    EXPECT_EQ(view()->getVisibleRect(), Rect(0, 125, 500, 250));

    // Under SHOW_ALL the whole design is visible and starts at the origin.
    view()->setDesignResolutionSize(500, 500, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view()->getVisibleSize(), Size(500, 500));
    EXPECT_EQ(view()->getVisibleOrigin(), Vec2::ZERO);
}

// A zero width or height leaves both the earlier design size and the earlier policy in place.
TEST_F(GLViewTest, ZeroDesignSizesAreIgnored) {
    view()->setDesignResolutionSize(32, 24, ResolutionPolicy::SHOW_ALL);
    view()->setDesignResolutionSize(0, 100, ResolutionPolicy::EXACT_FIT);
    view()->setDesignResolutionSize(100, 0, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view()->getDesignResolutionSize(), Size(32, 24));
    EXPECT_EQ(view()->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
}

TEST_F(GLViewTest, ViewportAndScissorAreSetInDesignPoints) {
    // 64 x 48 pixels showing 32 x 24 points: two pixels per point.
    view()->setDesignResolutionSize(32, 24, ResolutionPolicy::SHOW_ALL);
    // Each point becomes two pixels, with no offset since SHOW_ALL fills the frame exactly: (1, 2,
    // 10, 5) becomes (2, 4, 20, 10).
    view()->setViewPortInPoints(1, 2, 10, 5);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 2);
    EXPECT_EQ(viewport[1], 4);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 10);

    EXPECT_FALSE(view()->isScissorEnabled());
    // isScissorEnabled reads GL state, so enabling it directly through GL is seen.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view()->isScissorEnabled());
    view()->setScissorInPoints(3, 4, 5, 6);
    // The scissor rect comes back in points, round-tripping the values given.
    EXPECT_EQ(view()->getScissorRect(), Rect(3, 4, 5, 6));
    // Disabling again keeps the scissor test from leaking into later tests.
    glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------
// Touch slots

class TouchSlotTest : public test::HeadlessDirectorTest {
protected:
    // Records each phase as the phase name followed by the Touch ids of the batch, plus each
    // touch's view location.
    void SetUp() override {
        test::HeadlessDirectorTest::SetUp();
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Returns a handler per phase; the phase string is a literal, so capturing its pointer is
        // enough.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                std::string line = phase;
                for (Touch* t : touches) line += " " + std::to_string(t->getId());
                calls.push_back(line);
                for (Touch* t : touches) points.push_back(t->getLocationInView());
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    // Each helper sends a batch of one touch with the given raw identifier and pixel position.
    void begin(intptr_t id, float x = 0, float y = 0) { view()->handleTouchesBegin(1, &id, &x, &y); }
    void move(intptr_t id, float x = 0, float y = 0) { view()->handleTouchesMove(1, &id, &x, &y); }
    void end(intptr_t id, float x = 0, float y = 0) { view()->handleTouchesEnd(1, &id, &x, &y); }
    void cancel(intptr_t id, float x = 0, float y = 0) { view()->handleTouchesCancel(1, &id, &x, &y); }

    std::vector<std::string> calls;
    std::vector<Vec2> points;
};

// There are fifteen slots, so identifier 115 gets none, and its later phases dispatch nothing
// either.
TEST_F(TouchSlotTest, TheSixteenthFingerIsDroppedWithAllItsPhases) {
    for (intptr_t id = 100; id < 116; ++id) begin(id);
    ASSERT_EQ(calls.size(), 15u);
    EXPECT_EQ(calls.front(), "began 0");
    EXPECT_EQ(calls.back(), "began 14");
    calls.clear();
    move(115);
    end(115);
    cancel(115);
    EXPECT_TRUE(calls.empty());

    // A lifted finger frees its slot, and the next new finger takes the
    // lowest free one.
    end(103);
    // Slots 3 and 1 are freed. Identifiers 200 and 201 take 1 and 3, lowest first, and 202 finds
    // the table full again.
    end(101);
    begin(200);
    begin(201);
    begin(202);
    EXPECT_EQ(calls, (std::vector<std::string>{"ended 3", "ended 1", "began 1", "began 3"}));
    // Cancelling every identifier frees the remaining slots; identifiers without a slot are
    // ignored.
    for (intptr_t id = 100; id < 116; ++id) cancel(id);
    cancel(200);
    cancel(201);
}

// A repeated identifier within one batch is dispatched once. Identifiers already down, or never
// seen, produce no call at all.
TEST_F(TouchSlotTest, BatchesDispatchOnlyTheNewOrKnownTouches) {
    intptr_t ids[3] = {7, 8, 7};
    float xs[3] = {0, 0, 0};
    float ys[3] = {0, 0, 0};
    view()->handleTouchesBegin(3, ids, xs, ys);
    EXPECT_EQ(calls, (std::vector<std::string>{"began 0 1"}));
    view()->handleTouchesBegin(2, ids, xs, ys);  // every identifier already down
    intptr_t unknown = 99;
    view()->handleTouchesMove(1, &unknown, xs, ys);
    EXPECT_EQ(calls.size(), 1u);
    view()->handleTouchesEnd(2, ids, xs, ys);
    EXPECT_EQ(calls.back(), "ended 0 1");
}

// Scale is max(64/32, 48/30) = 2. A touch at pixel (20, 22) maps to design point (20/2, (22+6)/2)
// = (10, 14).
TEST_F(TouchSlotTest, PointsAreConvertedToDesignPointsAndToGLCoordinates) {
    // 64 x 48 pixels, design 32 x 30 with no border: scale 2, the design
    // area of 64 x 60 pixels is centred: viewport origin (0, -6).
    view()->setDesignResolutionSize(32, 30, ResolutionPolicy::NO_BORDER);
    // Under this projection the test expects GL y to be the design height minus the view y: 30 -
    // 14.
    director()->setProjection(Director::Projection::_2D);
    Touch* kept = nullptr;
    auto* keeper = EventListenerTouchOneByOne::create();
    keeper->onTouchBegan = [&](Touch* t, Event*) {
        kept = t;
        // Without this retain the Touch could be freed when its slot is released, so its previous
        // location could not be read after move and end.
        t->retain();  // outlives its slot
        return true;
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(keeper, -1);

    begin(1, 20, 22);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], Vec2(10, 14));
    ASSERT_NE(kept, nullptr);
    const Vec2 gl = kept->getLocation();
    EXPECT_NEAR(gl.x, 10, 1e-4);
    EXPECT_NEAR(gl.y, 30 - 14, 1e-4) << "GL coordinates have the origin at the bottom";
    move(1, 24, 30);
    EXPECT_EQ(kept->getPreviousLocationInView(), Vec2(10, 14));
    EXPECT_EQ(kept->getLocationInView(), Vec2(12, 18));
    end(1, 24, 30);
    // Only the retain taken above remains, showing the slot table released its own reference on
    // end.
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "the slot table let go";
    kept->release();
}

}  // namespace
}  // namespace tessel

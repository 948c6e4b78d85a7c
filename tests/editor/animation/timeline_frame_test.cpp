// Key frames: what entering and interpolating puts on the node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/headless_director.h"
#include "tessel/editor/animation/timelines/timeline_frame.h"
#include "tessel/core/file_utils.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace studio {
namespace timeline {
namespace {

using tessel::ColorRGB;
using tessel::Node;
using tessel::Vec2;

// Counts the setter calls a frame makes.
class CountingNode : public Node {
public:
    // The node is initialised and then autoreleased, so the test never releases it.
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    // The call is counted, then passed on, so the node's position still changes.
    void setPosition(const Vec2& position) override {
        ++positionCalls;
        Node::setPosition(position);
    }
    void setOpacity(uint8_t opacity) override {
        ++opacityCalls;
        Node::setOpacity(opacity);
    }
    int positionCalls = 0;
    int opacityCalls = 0;
};

using TimelineFrameTest = tessel::test::HeadlessDirectorTest;

// Each value runs from start to end at the eased percent and is cut to an integer, not rounded:
// 250 to 0 at 0.5 gives 125, and 255·0.999 = 254.7 gives 254. Tween types 0 and 10000 are both
// linear. Type 26 overshoots past 1 at 0.7, so the result is clamped to 255 or 0. Blue is 7 at
// both ends, so that channel must stay 7.
TEST_F(TimelineFrameTest, ColourAndOpacityInterpolateInSinglePrecisionAndSaturate) {
    struct Case {
        int from, to, tweenType;
        float percent;
        int expected;
    };
    const Case cases[] = {
        {250, 0, 0, 0.5f, 125},
        {0, 255, 0, 0.999f, 254},   // truncated, not rounded
        {0, 255, 10000, 0.5f, 127},  // 10000 is linear too
        {0, 255, 26, 0.7f, 255},     // back-out overshoots: saturates instead of wrapping to a small value
        {255, 0, 26, 0.7f, 0},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        ColorFrame* from = ColorFrame::create();
        ColorFrame* to = ColorFrame::create();
        from->setColor(ColorRGB(c.from, c.from, 7));
        to->setColor(ColorRGB(c.to, c.to, 7));
        from->setTweenType(c.tweenType);
        from->setNode(node);
        // Entering binds the next frame as the target; apply writes the blend for the given
        // percent onto the bound node.
        from->enterFrame(to, 0);
        from->apply(c.percent);
        EXPECT_EQ(node->getColor(), ColorRGB(c.expected, c.expected, 7)) << c.from << "->" << c.to << " @" << c.percent;

        AlphaFrame* alphaFrom = AlphaFrame::create();
        AlphaFrame* alphaTo = AlphaFrame::create();
        alphaFrom->setAlpha(static_cast<uint8_t>(c.from));
        alphaTo->setAlpha(static_cast<uint8_t>(c.to));
        alphaFrom->setTweenType(c.tweenType);
        alphaFrom->setNode(node);
        alphaFrom->enterFrame(alphaTo, 0);
        alphaFrom->apply(c.percent);
        EXPECT_EQ(node->getOpacity(), c.expected) << "alpha " << c.from << "->" << c.to << " @" << c.percent;
    }
}

TEST_F(TimelineFrameTest, WithoutTweenTheValueJumpsAndHeldValuesSkipTheSetterExceptOpacity) {
    CountingNode* node = CountingNode::create();
    PositionFrame* from = PositionFrame::create();
    PositionFrame* to = PositionFrame::create();
    from->setPosition(Vec2(10, 20));
    to->setPosition(Vec2(30, 60));
    from->setNode(node);

    // With tween off, apply leaves the start value (10, 20). With tween on, 0.5 gives the midpoint
    // ((10+30)/2, (20+60)/2) = (20, 40).
    from->setTween(false);
    from->enterFrame(to, 0);
    from->apply(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));

    from->setTween(true);
    from->enterFrame(to, 0);
    from->apply(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(20, 40));

    // The last frame is entered with itself as next: nothing left to move.
    to->setNode(node);
    to->enterFrame(to, 0);
    // The count is taken after entering, so only the calls made by apply are measured.
    const int calls = node->positionCalls;
    to->apply(0.5f);
    EXPECT_EQ(node->positionCalls, calls);

    AlphaFrame* alpha = AlphaFrame::create();
    alpha->setNode(node);
    alpha->enterFrame(alpha, 0);
    const int opacityCalls = node->opacityCalls;
    alpha->apply(0.5f);
    // The opacity frame calls its setter even when start and end are the same frame.
    EXPECT_EQ(node->opacityCalls, opacityCalls + 1);
}

// Type -1 uses the easing list as a curve. Scale runs from 0 to 1, so scaleX equals the eased
// fraction.
TEST_F(TimelineFrameTest, CustomCurveNeedsEightValuesAndOtherwiseStaysLinear) {
    Node* node = Node::create();
    ScaleFrame* from = ScaleFrame::create();
    ScaleFrame* to = ScaleFrame::create();
    from->setScale(0);
    to->setScale(1);
    from->setTweenType(-1);
    from->setNode(node);
    // Control values 0, 1, 1, 1 at t = 0.5: 3/4 + 3/8 + 1/8... = 0.875.
    from->setEasingParameters({0, 0, 0, 1, 0, 1, 0, 1});
    from->enterFrame(to, 0);
    from->apply(0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.875f);
    // One to seven values are not a curve: linear, and nothing read past them.
    from->setEasingParameters({0, 1, 0});
    // No new enterFrame is needed: apply reuses the target entered before, with the shortened
    // list.
    from->apply(0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f);
}

// A clone carries the skews, frame index, tween flag, tween type and easing list. It starts with
// no node and no timeline.
TEST_F(TimelineFrameTest, CloneCopiesValueAndCommonFieldsButNotTheBinding) {
    Node* node = Node::create();
    RotationSkewFrame* frame = RotationSkewFrame::create();
    frame->setSkewX(30);
    frame->setSkewY(-5);
    frame->setFrameIndex(12);
    frame->setTween(false);
    frame->setTweenType(-1);
    frame->setEasingParameters({1, 2});
    frame->setNode(node);
    auto* copy = dynamic_cast<RotationSkewFrame*>(frame->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getSkewX(), 30);
    EXPECT_FLOAT_EQ(copy->getSkewY(), -5);
    EXPECT_EQ(copy->getFrameIndex(), 12u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getTweenType(), -1);
    EXPECT_EQ(copy->getEasingParameters(), (std::vector<float>{1, 2}));
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getTimeline(), nullptr);

    EventFrame* event = EventFrame::create();
    event->setEvent("hit");
    auto* eventCopy = dynamic_cast<EventFrame*>(event->clone());
    ASSERT_NE(eventCopy, nullptr);
    EXPECT_EQ(eventCopy->getEvent(), "hit");
    // The event clone keeps the event name and reports entering when skipped.
    EXPECT_TRUE(eventCopy->isEnterWhenSkipped());
}

// Setting the name is refused with a logic_error while name mode is off. Once name mode is on,
// setting the end index is refused. A start index set before the switch is accepted.
TEST_F(TimelineFrameTest, InnerActionRangeSettersRefuseTheOtherMode) {
    InnerActionFrame* frame = InnerActionFrame::create();
    EXPECT_THROW(frame->setAnimationName("walk"), std::logic_error);
    frame->setStartFrameIndex(3);
    frame->setUseAnimationName(true);
    EXPECT_THROW(frame->setEndFrameIndex(9), std::logic_error);
    frame->setAnimationName("walk");
    auto* copy = dynamic_cast<InnerActionFrame*>(frame->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isUseAnimationName());
    EXPECT_EQ(copy->getAnimationName(), "walk");
    // The type is never set here, and the clone reports HoldFrame.
    EXPECT_EQ(copy->getInnerActionType(), HoldFrame);
}

TEST_F(TimelineFrameTest, TextureFrameShowsACachedFrameAndKeepsTheBlendFunction) {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    // The sheet is looked up under `res/` of the source tree, or of the working directory when
    // TESSEL_SOURCE_DIR is unset.
    tessel::FileUtils::getInstance()->setSearchPaths({std::string(source ? source : ".") + "/res/"});
    tessel::SpriteFrameCache::getInstance()->addFramesFromPlist("allPng.plist");
    tessel::SpriteFrame* cached = tessel::SpriteFrameCache::getInstance()->getFrame("tip_1.png");
    ASSERT_NE(cached, nullptr);

    tessel::Sprite* sprite = tessel::Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setBlendFunc(tessel::BlendFunc::ADDITIVE_ALPHA);
    TextureFrame* frame = TextureFrame::create();
    frame->setTextureName("tip_1.png");
    frame->setNode(sprite);
    // Entering alone swaps the texture and takes the cached frame's original size, while the
    // sprite's additive blend is left as it was.
    frame->enterFrame(frame, 0);
    EXPECT_EQ(sprite->getTexture(), cached->getTexture());
    EXPECT_EQ(sprite->getContentSize(), cached->getOriginalSize());
    EXPECT_EQ(sprite->getBlendFunc(), tessel::BlendFunc::ADDITIVE_ALPHA);

    // Not a sprite: nothing to change, nothing touched.
    frame->setNode(Node::create());
    // No expectation follows: the case passes if entering with a plain node returns.
    frame->enterFrame(frame, 0);
}

}  // namespace
}  // namespace timeline
}  // namespace studio

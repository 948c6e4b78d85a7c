// The timeline action: playback clock, loops, binding to nodes by action
// tag, nested actions, clones and the pointers it does not own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_director.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/editor/animation/timelines/action_timeline.h"
#include "tessel/editor/animation/timelines/action_timeline_data.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/scene/node.h"

namespace studio {
namespace timeline {
namespace {

using tessel::Node;
using tessel::Vec2;

// Binding looks for an ObjectExtensionData user object and its action tag; this sets both on a
// fresh node.
Node* taggedNode(int actionTag) {
    Node* node = Node::create();
    ObjectExtensionData* record = ObjectExtensionData::create();
    record->setActionTag(actionTag);
    node->setUserObject(record);
    return node;
}

// A key frame that moves x only; y stays 0.
PositionFrame* positionAt(unsigned int index, float x) {
    PositionFrame* frame = PositionFrame::create();
    frame->setFrameIndex(index);
    frame->setPosition(Vec2(x, 0));
    return frame;
}

// A track for actionTag with one position key frame per (index, x) pair, added in the given order.
Timeline* positionTrack(int actionTag, std::vector<std::pair<unsigned int, float>> keys) {
    Timeline* track = Timeline::create();
    track->setActionTag(actionTag);
    for (const auto& key : keys) track->addFrame(positionAt(key.first, key.second));
    return track;
}

using ActionTimelineTest = tessel::test::HeadlessDirectorTest;

TEST_F(ActionTimelineTest, APlayThatEndsHoldsTheEndFrameAndItsKeyFrame) {
    Node* node = taggedNode(1);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(60);
    action->addTimeline(positionTrack(1, {{0, 0}, {59, 59}, {60, 600}}));
    int ends = 0;
    action->setLastFrameCallback([&] { ++ends; });
    action->startWithTarget(node);
    action->playFrom(0, false);
    action->step(0.51f);
    EXPECT_EQ(action->getCurrentFrame(), 30);
    EXPECT_FLOAT_EQ(node->getPosition().x, 30);
    action->step(0.6f);
    // The final pose is the key frame at the end frame itself.
    EXPECT_EQ(action->getCurrentFrame(), 60);
    EXPECT_FLOAT_EQ(node->getPosition().x, 600);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(action->isDone());
}

// pauseAt moves both the current frame and the start frame to 12 and applies that pose, so the
// loop now restarts at 12. After resuming, 0.9 s (54 frames) takes frame 12 past 60; the end
// callback fires once and the frame is 12 again, not 12 plus the overshoot.
TEST_F(ActionTimelineTest, LoopsRestartAtTheStartFrameWhichPauseAtMoves) {
    Node* node = taggedNode(1);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(60);
    action->addTimeline(positionTrack(1, {{0, 0}, {60, 60}}));
    int ends = 0;
    action->setLastFrameCallback([&] { ++ends; });
    action->startWithTarget(node);
    action->playFrom(0, 60, true);
    action->step(0.34f);
    action->pauseAt(12);
    EXPECT_EQ(action->getStartFrame(), 12);
    EXPECT_FLOAT_EQ(node->getPosition().x, 12);
    action->step(0.1f);  // paused
    EXPECT_EQ(action->getCurrentFrame(), 12);
    action->resume();
    action->step(0.9f);  // reaches 60: back to 12 at once
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 12);
    EXPECT_FLOAT_EQ(node->getPosition().x, 12);

    action->setCurrentFrame(61);  // beyond the end: ignored
    EXPECT_EQ(action->getCurrentFrame(), 12);
    action->setCurrentFrame(30);
    EXPECT_EQ(action->getCurrentFrame(), 30);
}

// With zero duration, no tracks or zero time speed, the playhead stays at frame 0 after half a
// second.
TEST_F(ActionTimelineTest, NothingAdvancesWithoutDurationOrTracksOrSpeed) {
    const struct {
        int duration;
        bool track;
        float speed;
    } cases[] = {{0, true, 1}, {60, false, 1}, {60, true, 0}};
    for (const auto& c : cases) {
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(c.duration);
        action->setTimeSpeed(c.speed);
        if (c.track) action->addTimeline(positionTrack(1, {{0, 0}, {60, 60}}));
        action->startWithTarget(taggedNode(1));
        action->playFrom(0, 60, false);
        action->step(0.5f);
        EXPECT_EQ(action->getCurrentFrame(), 0) << c.duration << " " << c.track << " " << c.speed;
    }
}

// Tracks bind by the action tag on ObjectExtensionData records found in a pre-order walk: root,
// first, grandChild, last, bare. For tag 7 the last match, last, wins. The bare node's record is
// an ActionTimelineData, so tag 9 binds to nothing.
TEST_F(ActionTimelineTest, BindingWalksTheTreeInPreOrderAndSkipsBareTagRecords) {
    Node* root = taggedNode(5);
    Node* first = taggedNode(7);
    Node* grandChild = taggedNode(7);
    Node* last = taggedNode(7);
    Node* bare = Node::create();
    bare->setUserObject(ActionTimelineData::create(9));
    root->addChild(first);
    first->addChild(grandChild);
    root->addChild(last);
    root->addChild(bare);
    root->setTag(42);

    ActionTimeline* action = ActionTimeline::create();
    Timeline* rootTrack = positionTrack(5, {{0, 1}});
    Timeline* shared = positionTrack(7, {{0, 2}});
    Timeline* bareTrack = positionTrack(9, {{0, 3}});
    for (Timeline* track : {rootTrack, shared, bareTrack}) action->addTimeline(track);
    action->startWithTarget(root);
    // startWithTarget copies the target's tag, 42, onto the action.
    EXPECT_EQ(action->getTag(), 42);
    EXPECT_EQ(rootTrack->getNode(), root);
    EXPECT_EQ(shared->getNode(), last);
    EXPECT_EQ(bareTrack->getNode(), nullptr);
}

// The clone sorts tracks by action tag, turning 3, 1, 2, 1 into 1, 1, 2, 3. It copies duration,
// speed and named ranges but not playback: the clone is not playing and starts at 0, not 10.
TEST_F(ActionTimelineTest, CloneOrdersTracksByTagAndCopiesRangesNotPlayback) {
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(90);
    action->setTimeSpeed(2);
    for (int tag : {3, 1, 2, 1}) action->addTimeline(positionTrack(tag, {{0, 0}}));
    action->addAnimationRange({"walk", 0, 30});
    action->addAnimationRange({"walk", 5, 6});  // the first of a name stays
    action->setLastFrameCallback([] {});
    action->playFrom(10, 20, true);

    ActionTimeline* copy = action->clone();
    ASSERT_NE(copy, action);
    std::vector<int> tags;
    for (Timeline* track : copy->getTimelines()) tags.push_back(track->getActionTag());
    EXPECT_EQ(tags, (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(copy->getDuration(), 90);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 2);
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->getStartFrame(), 0);
    ASSERT_TRUE(copy->hasAnimationRange("walk"));
    EXPECT_EQ(copy->getAnimationRange("walk").endFrame, 30);
    // Cloned tracks point back to the clone, not to the source.
    EXPECT_EQ(copy->getTimelines().at(0)->getActionTimeline(), copy);
}

// The inner range 0..30 is cut to what remains of the outer action's 60 frames from the frame's
// index, never below zero. From 50, 60 - 50 = 10. From 20, 40 frames remain, so all 30 play,
// looped as asked. From 80, nothing remains and the end is 0. In each case the inner action is
// playing.
TEST_F(ActionTimelineTest, InnerActionFramePlaysTheNestedActionUpToTheOuterEnd) {
    const struct {
        unsigned int frameIndex;
        int type;
        int expectedEnd;
        bool expectedLoop;
    } cases[] = {
        {50, PlayOnce, 10, false},    // 60 - 50 leaves 10 frames of the inner 0..30
        {20, PlayLooped, 30, true},   // enough room: the whole range
        {80, PlayOnce, 0, false},     // beyond the outer end: nothing left, not a negative span
    };
    for (const auto& c : cases) {
        Node* outerRoot = taggedNode(0);
        Node* nested = taggedNode(3);
        nested->setTag(11);
        outerRoot->addChild(nested);

        ActionTimeline* inner = ActionTimeline::create();
        inner->setDuration(40);
        inner->addTimeline(positionTrack(0, {{0, 0}, {40, 40}}));
        // The nested node runs the inner action, held paused at frame 0 until the outer frame
        // starts it.
        nested->runAction(inner);
        inner->pauseAt(0);

        ActionTimeline* outer = ActionTimeline::create();
        outer->setDuration(60);
        Timeline* track = Timeline::create();
        track->setActionTag(3);
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setFrameIndex(c.frameIndex);
        frame->setInnerActionType(c.type);
        frame->setStartFrameIndex(0);
        frame->setEndFrameIndex(30);
        track->addFrame(frame);
        outer->addTimeline(track);
        outerRoot->runAction(outer);
        // Playing from the frame's own index enters the inner action frame at once; the end of 100
        // lies past the duration, and the expected ends are counted from 60.
        outer->playFrom(c.frameIndex, 100, false);

        EXPECT_EQ(inner->getStartFrame(), 0) << c.frameIndex;
        EXPECT_EQ(inner->getEndFrame(), c.expectedEnd) << c.frameIndex;
        EXPECT_TRUE(inner->isPlaying()) << c.frameIndex;
        // Both actions are stopped so nothing from this case runs into the next.
        outerRoot->stopAllActions();
        nested->stopAllActions();
    }
}

// An action with event frames "e0", "e20" and "e40" over 60 frames.
ActionTimeline* eventAction() {
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(60);
    Timeline* track = Timeline::create();
    for (unsigned int index : {0u, 20u, 40u}) {
        EventFrame* event = EventFrame::create();
        event->setFrameIndex(index);
        event->setEvent("e" + std::to_string(index));
        track->addFrame(event);
    }
    action->addTimeline(track);
    return action;
}

// From frame 10, 0.6 s is 36 frames, reaching 46: the events at 20 and 40 fire, and the one at 0
// does not.
TEST_F(ActionTimelineTest, EventsRaiseOnlyInsideThePlayRange) {
    ActionTimeline* action = eventAction();
    std::vector<std::string> raised;
    action->setFrameEventCallback([&](Frame* frame) { raised.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    action->startWithTarget(taggedNode(0));
    action->playFrom(10, 60, false);  // the event at 0 lies before the range
    action->step(0.6f);
    EXPECT_EQ(raised, (std::vector<std::string>{"e20", "e40"}));
}

// A callback may clear or replace itself while it runs, and its captures must still be valid after
// that. Eight 0.25 s steps make two passes. With replacement, every frame event after the first e0
// goes to the new callback: e20, e40, then e0 at each wrap. The end callback fires at both pass
// ends.
TEST_F(ActionTimelineTest, ACallbackThatClearsOrReplacesItselfStillHasWhatItCaptured) {
    // Longer than any string kept inside its own object: a freed one is caught.
    const std::string level = "level-name-long-enough-to-live-on-the-heap";
    struct Case {
        bool frameEvent;
        bool replace;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {true, false, {"e0", level}},
        {true, true, {"e0", level, "next e20", "next e40", "next e0", "next e20", "next e40", "next e0"}},
        {false, false, {level}},
        {false, true, {level, "next end"}},
    };
    for (const Case& c : cases) {
        ActionTimeline* action = eventAction();
        std::vector<std::string> heard;
        if (c.frameEvent) {
            // level is captured by value, so after the callback is replaced it is read from the
            // running callback's own copy.
            action->setFrameEventCallback([&heard, &c, action, level](Frame* frame) {
                heard.push_back(static_cast<EventFrame*>(frame)->getEvent());
                if (c.replace) {
                    action->setFrameEventCallback([&heard](Frame* next) {
                        heard.push_back("next " + static_cast<EventFrame*>(next)->getEvent());
                    });
                } else {
                    action->clearFrameEventCallback();
                }
                heard.push_back(level);
            });
        } else {
            action->setLastFrameCallback([&heard, &c, action, level] {
                if (c.replace) {
                    action->setLastFrameCallback([&heard] { heard.push_back("next end"); });
                } else {
                    action->clearLastFrameCallback();
                }
                heard.push_back(level);
            });
        }
        action->startWithTarget(taggedNode(0));
        action->playFrom(0, 60, true);
        // Each step is 15 frames, so the loop wraps twice.
        for (int i = 0; i < 8; ++i) action->step(0.25f);  // two passes
        EXPECT_EQ(heard, c.heard) << c.frameEvent << c.replace;
    }
}

// Once the pool is cleared only the action manager holds the action. The event callback stops all
// actions on the node, which drops that reference during the seek inside playFrom, and the
// callback must still finish and record e0.
TEST_F(ActionTimelineTest, AnActionStoppedByItsOwnFrameEventOutsideItsStepFinishesTheSeek) {
    Node* node = taggedNode(0);
    // Kept alive by the test so the callback can stop its actions; the final release frees it.
    node->retain();
    ActionTimeline* action = eventAction();
    node->runAction(action);  // the action manager's reference is the only one left
    tessel::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    std::vector<std::string> heard;
    action->setFrameEventCallback([&heard, node](Frame* frame) {
        node->stopAllActions();
        heard.push_back(static_cast<EventFrame*>(frame)->getEvent());
    });
    action->playFrom(0, 60, false);  // the seek enters the event at frame 0
    EXPECT_EQ(heard, std::vector<std::string>{"e0"});
    node->release();
}

// Tracks and frames keep their node and action without owning them. When either is freed, those
// pointers are reset to null, so later steps reach no freed object.
TEST_F(ActionTimelineTest, UnownedPointersAreClearedWhenTheirTargetGoes) {
    Node* node = nullptr;
    ActionTimeline* action = nullptr;
    Timeline* track = nullptr;
    EventFrame* event = nullptr;
    {
        // Objects made here are released with this pool, so one release
        // below frees each.
        tessel::AutoreleasePool pool("unowned pointers");
        node = taggedNode(1);
        action = ActionTimeline::create();
        track = positionTrack(1, {{0, 0}, {10, 10}});
        event = EventFrame::create();
        for (tessel::Ref* object : std::initializer_list<tessel::Ref*>{node, action, track, event}) object->retain();
    }
    event->setFrameIndex(20);
    track->addFrame(event);
    action->addTimeline(track);
    action->startWithTarget(node);
    EXPECT_EQ(track->getNode(), node);
    EXPECT_EQ(event->getOwningAction(), action);

    node->release();  // the node goes while the action still holds the track
    // Both the track's and its frame's node pointers are cleared.
    EXPECT_EQ(track->getNode(), nullptr);
    EXPECT_EQ(track->getFrames().at(0)->getNode(), nullptr);
    // The action still plays over its tracks with no bound node.
    action->setDuration(30);
    action->playFrom(0, false);
    action->step(0.5f);  // reaches no freed node

    // Freeing the action clears the back pointers in its track and in the track's frames.
    action->release();
    EXPECT_EQ(track->getActionTimeline(), nullptr);
    EXPECT_EQ(event->getOwningAction(), nullptr);
    // Freeing the track clears the frame's timeline pointer.
    track->release();
    EXPECT_EQ(event->getTimeline(), nullptr);
    // The last of the four references taken in the pool scope.
    event->release();
}

}  // namespace
}  // namespace timeline
}  // namespace studio

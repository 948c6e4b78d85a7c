// Playing movements: blend-in, loops, lists, events, speed, easing and
// jumps to a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "armature_runtime_fixture.h"

namespace tessel {
namespace test {
namespace {

using studio::Armature;
using studio::MovementEventType;

// Adds to the runtime fixture an armature factory whose listeners record every movement and frame
// event as a string, so each test can compare the events it expects with the list they were logged
// in.
class ArmatureAnimationTest : public ArmatureRuntimeTest {
protected:
    // One bone "b" whose pose x (relative to its rest) the movements move.
    Armature* armature(const std::string& movements) {
        // The movements string is spliced in as the movement list, so a caller may pass several
        // comma-separated movement objects, as the blend and jump tests do.
        registerJson(armatureJson("mover", R"({"name": "b", "display_data": [{"name": "body.png"}]})", movements));
        Armature* a = Armature::create("mover");
        a->getAnimation()->setMovementEventCallFunc(
            [this](Armature*, MovementEventType type, const std::string& name) {
                // Logged as the numeric event type, then the movement name. The tests below expect
                // 0 when a movement starts, 1 when a non-looping one ends and 2 at each loop end,
                // e.g. "2 walk".
                _movementEvents.push_back(std::to_string(type) + " " + name);
            });
        a->getAnimation()->setFrameEventCallFunc([this](studio::Bone*, const std::string& name, int origin, int current) {
            // Logged as event name, origin frame and current frame, e.g. "hit 0 0".
            _frameEvents.push_back(name + " " + std::to_string(origin) + " " + std::to_string(current));
        });
        return a;
    }
    // Reads the bone's tween data, the pose relative to its rest, not its place in the armature.
    static float poseX(Armature* a) { return a->getBone("b")->getTweenData()->x; }

    std::vector<std::string> _movementEvents;
    std::vector<std::string> _frameEvents;
};

// A bone moving x from 0 to 10 over ten frames and back by frame 20.
std::string walk(const std::string& extra = "", const std::string& firstFrame = "") {
    // `extra` lands after "lp": true inside the movement object, and `firstFrame` after the x of
    // key frame 0. Tests use them to add movement keys such as "sc" or "to", or key-frame keys
    // such as an easing or an event.
    return R"({"name": "walk", "dr": 20, "lp": true)" + extra + R"(, "mov_bone_data": [{"name": "b", "frame_data": [
        {"fi": 0, "x": 0)" + firstFrame + R"(}, {"fi": 10, "x": 10}, {"fi": 20, "x": 0}]}]})";
}

TEST_F(ArmatureAnimationTest, AMovementWithoutLengthSetsItsPoseAndStays) {
    Armature* a = armature(R"({"name": "still", "dr": 0, "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0, "x": 7}]}]})");
    a->getAnimation()->play("still");
    EXPECT_EQ(poseX(a), 7.0f);
    advance(a, 10);
    EXPECT_EQ(poseX(a), 7.0f);
    // With zero length there is no progress to report: the percent stays 0, the movement never
    // completes and no start event is logged.
    EXPECT_EQ(a->getAnimation()->getCurrentPercent(), 0.0f);
    EXPECT_FALSE(a->getAnimation()->isComplete());
    EXPECT_TRUE(_movementEvents.empty());
}

TEST_F(ArmatureAnimationTest, TheBlendInEasesOutOverItsFramesAndThenStarts) {
    Armature* a = armature(R"({"name": "hold", "dr": 0, "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0, "x": 100}]}]}, )" +
                           walk(R"(, "to": 10)"));
    // Playing "hold" first puts the bone at x 100, so walk has a pose to blend away from.
    a->getAnimation()->play("hold");
    a->getAnimation()->play("walk");
    for (int frame = 1; frame <= 9; ++frame) {
        advance(a, 1);
        // At frame f of the ten-frame blend the eased fraction is sin(f / 10 * pi / 2). For
        // example, frame 5 gives about 0.707, so x is about 100 - 70.7 = 29.3.
        const double eased = std::sin(frame / 10.0 * M_PI / 2);
        EXPECT_NEAR(poseX(a), 100.0 - 100.0 * eased, 1e-3) << frame;
    }
    EXPECT_TRUE(_movementEvents.empty());
    // The tenth frame ends the blend. Only then does walk start and log its start event, with the
    // bone on key frame 0.
    advance(a, 1);
    EXPECT_EQ(_movementEvents, std::vector<std::string>{"0 walk"});
    EXPECT_NEAR(poseX(a), 0.0f, 1e-4);
    advance(a, 5);
    // Five frames into the pass x is 4.75, not 5, which is 10 * 0.475 as worked out in the easing
    // test.
    EXPECT_NEAR(poseX(a), 4.75f, 1e-3);
}

TEST_F(ArmatureAnimationTest, ABlendStartsFromThePoseTheBonesShow) {
    // Bones away from the origin at rest (moved, scaled and turned, and a
    // child of the scaled one): their frames are relative to that rest.
    const std::string frames = R"("frame_data": [{"fi": 0, "x": %X}, {"fi": 10, "x": %X}])";
    auto movement = [&](const char* name, const char* x) {
        std::string bones;
        for (const char* bone : {"b", "s", "c"}) {
            std::string f = frames;
            // Puts the given x in place of each %X, so both key frames of the movement hold the
            // same x and it is a still pose.
            for (size_t at; (at = f.find("%X")) != std::string::npos;) f.replace(at, 2, x);
            bones += std::string(bones.empty() ? "" : ", ") + R"({"name": ")" + bone + R"(", )" + f + "}";
        }
        return R"({"name": ")" + std::string(name) + R"(", "dr": 10, "lp": true, "mov_bone_data": [)" + bones + "]}";
    };
    registerJson(armatureJson("poser",
                              R"({"name": "b", "x": 30}, {"name": "s", "y": -8, "cX": 2, "cY": 3, "kX": 0.5, "kY": 0.25},
                                 {"name": "c", "parent": "s", "x": 5, "y": 4})",
                              movement("rest", "0") + ", " + movement("far", "100")));
    Armature* a = Armature::create("poser");
    a->getAnimation()->play("rest");
    // A few frames of "rest" so each bone's world info shows the rest pose before the blend.
    advance(a, 3);
    // The pose each bone shows, in armature space.
    auto shown = [&](const char* bone) {
        const studio::BaseData* w = a->getBone(bone)->getWorldInfo();
        return std::vector<float>{w->x, w->y, w->skewX, w->skewY, w->scaleX, w->scaleY};
    };
    const char* names[] = {"b", "s", "c"};
    std::vector<std::vector<float>> before;
    for (const char* name : names) before.push_back(shown(name));
    EXPECT_NEAR(before[0][0], 30.0f, 1e-4);

    // The second argument is the blend length in frames: after 5 of its 10 frames the pose is
    // halfway through the blend.
    a->getAnimation()->play("far", 10, 1);
    // Right after play, before any update, all six fields of every bone still match the pose shown
    // before, including the scaled bone's child.
    for (int i = 0; i < 3; ++i) {
        const std::vector<float> now = shown(names[i]);
        for (size_t field = 0; field < now.size(); ++field)
            EXPECT_NEAR(now[field], before[i][field], 1e-4) << names[i] << " field " << field;
    }
    // Halfway through the blend, eased: 30 + 100 * sin(pi / 4).
    advance(a, 5);
    // 30 + 100 * 0.7071 gives about 100.71.
    EXPECT_NEAR(shown("b")[0], 30.0 + 100.0 * std::sin(M_PI / 4), 1e-3);
}

TEST_F(ArmatureAnimationTest, LoopsCompleteEachPassAndListsPlayOnAfterAPass) {
    Armature* a = armature(walk() + R"(, {"name": "once", "dr": 4, "lp": false, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0}, {"fi": 3, "x": 3}]}]})");
    // Without a blend-in the movement starts inside play.
    a->getAnimation()->play("walk");
    // The start event is already in the log before any frame is advanced.
    EXPECT_EQ(_movementEvents, std::vector<std::string>{"0 walk"});
    advance(a, 20 * 2);
    // Forty frames are two passes of the 20-frame walk, and each pass ends with a loop-complete
    // event.
    EXPECT_EQ(_movementEvents, (std::vector<std::string>{"0 walk", "2 walk", "2 walk"}));

    _movementEvents.clear();
    a->getAnimation()->playWithNames({"once", "walk"}, -1, false);
    advance(a, 4);
    // After its four frames "once" logs its complete event, and walk starts in the same update.
    EXPECT_EQ(_movementEvents, (std::vector<std::string>{"0 once", "1 once", "0 walk"}));
    EXPECT_EQ(a->getAnimation()->getMovementData()->name, "walk");
    advance(a, 40);
    // The list plays its entries once; nothing follows the last.
    EXPECT_EQ(std::count(_movementEvents.begin(), _movementEvents.end(), "1 walk"), 1);
    EXPECT_EQ(std::count(_movementEvents.begin(), _movementEvents.end(), "1 once"), 1);
}

TEST_F(ArmatureAnimationTest, LongStallsAreSkippedAndSpeedScalesWithTheMovement) {
    Armature* a = armature(walk(R"(, "sc": 0.5)"));
    a->getAnimation()->play("walk");
    advance(a, 3);
    const float percent = a->getAnimation()->getCurrentPercent();
    // A 1.5 second step is treated as a stall: the percent does not move at all.
    a->update(1.5f);
    EXPECT_EQ(a->getAnimation()->getCurrentPercent(), percent);
    // The process scale is the movement's "sc" of 0.5 times the default speed scale.
    EXPECT_EQ(a->getAnimation()->getProcessScale(), 0.5f);
    a->getAnimation()->setSpeedScale(2.0f);
    // A speed scale of 2 gives 2 * 0.5 = 1, and the bone's tween takes the same scale.
    EXPECT_EQ(a->getAnimation()->getProcessScale(), 1.0f);
    EXPECT_EQ(a->getBone("b")->getTween()->getProcessScale(), 1.0f);
}

TEST_F(ArmatureAnimationTest, EasingCodesShapeTheSpanAndTheHoldCodeKeepsThePose) {
    // Five frames into the pass 4.75 of the 19 played frames are gone: the
    // span 0..10 is 0.475 through.
    const float p = 0.475f;
    // q is the part of the span still to go. For example, code 5 expects 10 * (1 - 0.525 * 0.525),
    // about 7.24.
    const float q = 1 - p;
    // Each case adds easing keys to walk's first key frame and gives the x expected five frames
    // in. Code 10000 holds frame 0's x of 0. The eight-parameter curve weights the y values 0, 1,
    // 1, 1 by cubic terms in p, which is 1 - q^3, about 0.855, giving x about 8.55.
    struct Case {
        const char* easing;
        float x;
    } cases[] = {
        {"", 10 * p},
        {R"(, "twE": 10000)", 0.0f},
        {R"(, "twE": 5)", 10 * (1 - q * q)},
        // A custom curve with too few parameters is read as having none.
        {R"(, "twE": -1, "twEP": [0.1, 0.9])", 10 * p},
        {R"(, "twE": -1, "twEP": [0, 0, 0.25, 1, 0.75, 1, 1, 1])", 10 * (3 * p * q * q + 3 * p * p * q + p * p * p)},
    };
    // A new armature for each case, so no case starts from the pose or the events left by the one
    // before.
    for (const Case& c : cases) {
        Armature* a = armature(walk("", c.easing));
        // Without a blend-in the pass starts inside play.
        a->getAnimation()->play("walk");
        advance(a, 5);
        EXPECT_NEAR(poseX(a), c.x, 1e-3) << c.easing;
    }
}

TEST_F(ArmatureAnimationTest, GoingToAFramePosesTheBoneWithoutFrameEvents) {
    Armature* a = armature(walk("", R"(, "evt": "hit")") + R"(, {"name": "blink", "dr": 1, "mov_bone_data": [
        {"name": "b", "frame_data": [{"fi": 0, "x": 3}]}]})");
    a->getAnimation()->play("walk");
    _frameEvents.clear();
    // Jumping to frame 5 sets x 5 from the 0..10 span, but the event on key frame 0 is not logged.
    a->getAnimation()->gotoAndPlay(5);
    EXPECT_TRUE(_frameEvents.empty());
    EXPECT_NEAR(poseX(a), 5.0f, 1e-3);
    // Frame 15 is halfway along the span from 10 back to 0, which gives x 5 again. The player is
    // paused there, so three advanced frames change nothing.
    a->getAnimation()->gotoAndPause(15);
    EXPECT_NEAR(poseX(a), 5.0f, 1e-3);
    EXPECT_TRUE(a->getAnimation()->isPause());
    advance(a, 3);
    EXPECT_NEAR(poseX(a), 5.0f, 1e-3);
    EXPECT_TRUE(_frameEvents.empty());

    // Played normally, the key frame's event is raised when it is reached
    // (here at once: without a blend-in the pass starts inside play).
    a->getAnimation()->play("walk");
    // The event on key frame 0 logs both its origin frame and its current frame as 0.
    EXPECT_EQ(_frameEvents, std::vector<std::string>{"hit 0 0"});

    // A movement of one frame has no span to divide.
    a->getAnimation()->play("blink");
    // Expects percent 0 and the pose of blink's single key frame, x 3.
    a->getAnimation()->gotoAndPlay(0);
    EXPECT_EQ(a->getAnimation()->getCurrentPercent(), 0.0f);
    EXPECT_EQ(poseX(a), 3.0f);
}

TEST_F(ArmatureAnimationTest, UnknownMovementsAndIndicesPlayNothing) {
    Armature* a = armature(walk());
    a->getAnimation()->play("walk");
    advance(a, 3);
    const float x = poseX(a);
    // An unknown name, an index past the end, a negative index and a list of only invalid indexes
    // all leave walk playing, with its pose untouched.
    a->getAnimation()->play("nope");
    a->getAnimation()->playWithIndex(7);
    a->getAnimation()->playWithIndex(-1);
    a->getAnimation()->playWithIndexes({9, -2});
    EXPECT_EQ(a->getAnimation()->getMovementData()->name, "walk");
    EXPECT_EQ(poseX(a), x);
    // Index 0 is walk, the only movement, so this valid list still shows walk.
    a->getAnimation()->playWithIndexes({0});
    EXPECT_EQ(a->getAnimation()->getMovementData()->name, "walk");
}

TEST_F(ArmatureAnimationTest, KeyFramesSwitchTheDisplayUnlessItIsForced) {
    registerJson(armatureJson("switcher", R"({"name": "b", "display_data": [{"name": "body.png"}, {"name": "arm.png"}]})",
                              R"({"name": "swap", "dr": 10, "lp": true, "mov_bone_data": [{"name": "b",
                                  "frame_data": [{"fi": 0, "dI": 0}, {"fi": 4, "dI": 1}, {"fi": 8, "dI": 0}]}]})"));
    Armature* a = Armature::create("switcher");
    studio::Bone* bone = a->getBone("b");
    studio::DisplayManager* displays = bone->getDisplayManager();
    a->getAnimation()->play("swap");
    // Logs the shown display index after each of twelve single-frame advances, a little more than
    // one ten-frame pass.
    auto shownOverAPass = [&] {
        std::vector<int> shown;
        for (int i = 0; i < 12; ++i) {
            advance(a, 1);
            shown.push_back(displays->getCurrentDisplayIndex());
        }
        return shown;
    };
    // Display 1 from frame 4, display 0 again from frame 8.
    std::vector<int> shown = shownOverAPass();
    // Finding a 1 and then a later 0 checks the order of the switches without pinning the exact
    // frame each one lands on.
    auto second = std::find(shown.begin(), shown.end(), 1);
    ASSERT_NE(second, shown.end());
    EXPECT_NE(std::find(second, shown.end(), 0), shown.end());

    // Changing to display 1 with the force flag set keeps display 1 for a whole pass, whatever the
    // key frames say.
    bone->changeDisplayWithIndex(1, true);
    EXPECT_EQ(shownOverAPass(), std::vector<int>(12, 1));
    // Clearing the force flag lets the key frames switch back to display 0.
    displays->setForceChangeDisplay(false);
    shown = shownOverAPass();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 0), shown.end());
}

}  // namespace
}  // namespace test
}  // namespace tessel

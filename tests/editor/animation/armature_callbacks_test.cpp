// Movement and frame listeners that change their armature, its player or
// themselves while the events of a frame are handed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "armature_runtime_fixture.h"
#include "tessel/core/autorelease_pool.h"

namespace tessel {
namespace test {
namespace {

using studio::Armature;
using studio::ArmatureAnimation;
using studio::Bone;
using studio::MovementEventType;

// Longer than any string kept inside its own object: a freed one is caught.
const std::string kLevel = "level-name-long-enough-to-live-on-the-heap";

// Two armatures, "fighter" and "idler", are registered for each test. Their listeners log into a
// shared list and then call hooks that a test may set.
class ArmatureCallbackTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        // Two bones with an event each on frame 5 of a looping movement.
        registerJson(armatureJson("fighter", R"({"name": "a", "display_data": [{"name": "body.png"}]},
                                                {"name": "b", "display_data": [{"name": "arm.png"}]})",
                                  R"({"name": "attack", "dr": 10, "lp": true, "mov_bone_data": [
                {"name": "a", "frame_data": [{"fi": 0}, {"fi": 5, "evt": "hit"}, {"fi": 10}]},
                {"name": "b", "frame_data": [{"fi": 0}, {"fi": 5, "evt": "spark"}, {"fi": 10}]}]})"),
                     "fighter.json");
        // The records an armature is rebuilt from inside its own callback in the last test.
        registerJson(armatureJson("idler", R"({"name": "c", "display_data": [{"name": "head.png"}]})",
                                  R"({"name": "idle", "dr": 10, "lp": true, "mov_bone_data": [
                {"name": "c", "frame_data": [{"fi": 0}, {"fi": 10}]}]})"),
                     "idler.json");
    }

    void TearDown() override {
        // Releases the retains taken in fighter().
        for (Armature* a : kept) a->release();
        ArmatureRuntimeTest::TearDown();
    }

    // An armature playing "attack" whose listeners log every event, and run
    // `onFrame` or `onMovement` (when set) after logging it. Made long ago:
    // only the armature holds its bones.
    Armature* fighter() {
        Armature* a = Armature::create("fighter");
        a->retain();
        kept.push_back(a);
        // With the pool cleared, the retain is the only reference taken here that keeps the
        // armature alive.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        a->getAnimation()->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int origin, int) {
            log.push_back(name + "@" + bone->getName() + " " + std::to_string(origin));
            // The hook runs after the event is logged, so an event is in the log even if its hook
            // removes or rebuilds things.
            if (onFrame) onFrame(bone);
        });
        a->getAnimation()->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& id) {
            log.push_back(std::to_string(type) + " " + id);
            if (onMovement) onMovement(type);
        });
        // Playing with no blend-in logs the start event "0 attack" at once.
        a->getAnimation()->play("attack");
        return a;
    }

    // Armatures retained by fighter(), released in TearDown.
    std::vector<Armature*> kept;
    std::vector<std::string> log;
    // Hooks a test sets. They are called from within the listeners, so they may change the
    // armature mid-frame.
    std::function<void(Bone*)> onFrame;
    std::function<void(MovementEventType)> onMovement;
};

TEST_F(ArmatureCallbackTest, ListenersThatChangeNothingHearEveryEventInOrder) {
    Armature* a = fighter();
    // 21 frames cover two passes of ten. Each pass logs a's hit, then b's spark on frame 5, then a
    // loop end.
    advance(a, 21);
    EXPECT_EQ(log, (std::vector<std::string>{"0 attack", "hit@a 5", "spark@b 5", "2 attack", "hit@a 5",
                                             "spark@b 5", "2 attack"}));
}

TEST_F(ArmatureCallbackTest, AListenerThatClearsOrReplacesItselfStillHasWhatItCaptured) {
    struct Case {
        bool frameListener;
        bool replace;
        std::vector<std::string> heard;  // the captured string, then what the listener left in place heard
    };
    const Case cases[] = {
        {true, false, {kLevel}},
        {true, true, {kLevel, "next spark"}},
        {false, false, {kLevel}},
        {false, true, {kLevel, "next 2"}},
    };
    for (const Case& c : cases) {
        Armature* a = Armature::create("fighter");
        ArmatureAnimation* animation = a->getAnimation();
        std::vector<std::string> heard;
        // A heap-sized copy captured by value. The listener uses it after replacing itself, while
        // it is still running.
        const std::string level = kLevel;  // the listener's own copy
        if (c.frameListener) {
            animation->setFrameEventCallFunc([&heard, &c, animation, level](Bone*, const std::string&, int, int) {
                if (c.replace) {
                    animation->setFrameEventCallFunc([&heard](Bone*, const std::string& name, int, int) {
                        heard.push_back("next " + name);
                    });
                } else {
                    // A default-made listener clears the callback.
                    animation->setFrameEventCallFunc(ArmatureAnimation::FrameListener());
                }
                heard.push_back(level);
            });
        } else {
            animation->setMovementEventCallFunc([&heard, &c, animation, level](Armature*, MovementEventType,
                                                                               const std::string&) {
                if (c.replace) {
                    animation->setMovementEventCallFunc([&heard](Armature*, MovementEventType type, const std::string&) {
                        heard.push_back("next " + std::to_string(type));
                    });
                } else {
                    animation->setMovementEventCallFunc(ArmatureAnimation::MovementListener());
                }
                heard.push_back(level);
            });
        }
        animation->play("attack");
        // In the frame case, the replacement hears b's spark in the same frame as a's hit. In the
        // movement case, the start event inside play is the first one heard, so the replacement
        // hears the loop end.
        advance(a, 15);
        EXPECT_EQ(heard, c.heard) << c.frameListener << c.replace;
    }
}

TEST_F(ArmatureCallbackTest, ABoneRemovedByAnEarlierEventOfTheFrameTellsNothingMore) {
    Armature* a = fighter();
    // The first event of the frame takes the other bone out (a weapon dropped on a hit).
    onFrame = [a](Bone* bone) {
        // Whichever bone raised the event, the other one is removed. Once it is gone getBone
        // returns null, so later events remove nothing.
        Bone* other = a->getBone(bone->getName() == "a" ? "b" : "a");
        if (other) a->removeBone(other, true);
    };
    advance(a, 21);
    EXPECT_EQ(a->getBoneDic().size(), 1u);
    // b's spark never shows up in either pass: a's first hit removed b.
    EXPECT_EQ(log, (std::vector<std::string>{"0 attack", "hit@a 5", "2 attack", "hit@a 5", "2 attack"}));
}

TEST_F(ArmatureCallbackTest, APlayerSetInPlaceOfTheFirstTellsTheBonesEvents) {
    Armature* a = fighter();
    // A second player on the same armature, given the first player's movement data.
    ArmatureAnimation* second = ArmatureAnimation::create(a);
    second->setAnimationData(a->getAnimation()->getAnimationData());
    a->setAnimation(second);
    // The first player is gone: only the armature held it.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    second->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int origin, int) {
        log.push_back(name + "@" + bone->getName() + " " + std::to_string(origin));
    });
    log.clear();
    second->play("attack");
    advance(a, 6);
    // The events of both bones reach the new player's listener; no start event is logged, since
    // the new player has no movement listener.
    EXPECT_EQ(log, (std::vector<std::string>{"hit@a 5", "spark@b 5"}));
}

TEST_F(ArmatureCallbackTest, AnArmatureRebuiltFromItsOwnCallbackPlaysOn) {
    struct Case {
        const char* when;
        bool fromFrameEvent;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        // The bones go with the old records: their events of the frame are not told.
        {"frame event", true, {"0 attack", "hit@a 5"}},
        {"loop end", false, {"0 attack", "hit@a 5", "spark@b 5", "2 attack"}},
    };
    for (const Case& c : cases) {
        log.clear();
        Armature* a = fighter();
        ArmatureAnimation* first = a->getAnimation();
        // Re-inits the armature with the idler records and plays idle, from inside a callback of
        // the first player.
        auto rebuild = [a] {
            a->init("idler");
            a->getAnimation()->play("idle");
        };
        onFrame = [&](Bone*) {
            // Comparing with `first` keeps the rebuild to a single one, before the new player
            // takes over.
            if (c.fromFrameEvent && a->getAnimation() == first) rebuild();
        };
        onMovement = [&](MovementEventType type) {
            if (!c.fromFrameEvent && type == studio::LOOP_COMPLETE && a->getAnimation() == first) rebuild();
        };
        advance(a, 30);
        EXPECT_EQ(log, c.heard) << c.when;
        // init gave the armature a new player, and the fighter bones are gone.
        EXPECT_NE(a->getAnimation(), first) << c.when;
        EXPECT_EQ(a->getAnimation()->getMovementData()->name, "idle") << c.when;
        ASSERT_NE(a->getBone("c"), nullptr) << c.when;
        EXPECT_EQ(a->getBone("a"), nullptr) << c.when;
        // Cleared because the hooks capture `c` and `a` by reference, and both belong to this pass
        // of the loop.
        onFrame = nullptr;
        onMovement = nullptr;
    }
}

}  // namespace
}  // namespace test
}  // namespace tessel

// Bone displays: sprite skins found by frame name, nested armatures,
// particle systems, index checks and collider bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "armature_runtime_fixture.h"
#include "support/scratch_dir.h"
#include "tessel/content/particle_system_quad.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/collider_detector.h"
#include "tessel/editor/animation/armatures/skin.h"

namespace tessel {
namespace test {
namespace {

using studio::Armature;
using studio::Bone;
using studio::DisplayManager;

using ArmatureDisplaysTest = ArmatureRuntimeTest;

// The fourth argument to armatureJson supplies a texture record named arm. The display asks for
// arm.jpg, but the skin is expected to report the frame arm.png. The record's pX/pY are expected
// as the skin's anchor (0.25, 0.75), and its one three-point contour as a single collider body on
// the bone.
TEST_F(ArmatureDisplaysTest, ASpriteDisplayUsesThePngFrameAndTheTextureRecordOfItsStem) {
    registerJson(armatureJson("hero", R"({"name": "arm", "display_data": [{"name": "arm.jpg"}]})", R"({"name": "m"})",
                              R"({"name": "arm", "pX": 0.25, "pY": 0.75,
                                  "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 0, "y": 1}]}]})"));
    Armature* armature = Armature::create("hero");
    Bone* arm = armature->getBone("arm");
    // No movement plays here, so display 0 is chosen by hand; before this call the bone has no
    // render node to inspect.
    arm->changeDisplayWithIndex(0, false);
    auto* skin = dynamic_cast<studio::Skin*>(arm->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "arm.png");
    EXPECT_EQ(skin->getTextureRect().size, Size(16, 16));
    EXPECT_EQ(skin->getAnchorPoint(), Vec2(0.25f, 0.75f));
    ASSERT_NE(arm->getColliderDetector(), nullptr);
    EXPECT_EQ(arm->getColliderDetector()->getColliderBodyList().size(), 1u);
}

// Bone bare has no display_data and body has exactly one entry. So the movement's dI 0 for bare
// and dI 3 for body both point past the end of their lists.
TEST_F(ArmatureDisplaysTest, IndicesOutsideTheDisplayListHideTheDisplay) {
    registerJson(armatureJson("hero", R"({"name": "bare"}, {"name": "body", "display_data": [{"name": "body.png"}]})",
                              R"({"name": "m", "dr": 4, "mov_bone_data": [
                                    {"name": "bare", "frame_data": [{"fi": 0, "dI": 0}]},
                                    {"name": "body", "frame_data": [{"fi": 0, "dI": 3}]}]})"));
    Armature* armature = Armature::create("hero");
    // The first frame shows display 0 on a bone that has none, and display
    // 3 on a bone that has one: both show nothing.
    for (const char* name : {"bare", "body"}) {
        // Index 3 is out of range for both lists, so getDecorativeDisplayByIndex returns null
        // rather than failing. The current index reads -1 for a bone with nothing shown.
        DisplayManager* displays = armature->getBone(name)->getDisplayManager();
        EXPECT_EQ(displays->getDisplayRenderNode(), nullptr) << name;
        EXPECT_EQ(displays->getCurrentDisplayIndex(), -1) << name;
        EXPECT_EQ(displays->getDecorativeDisplayByIndex(3), nullptr) << name;
    }
    // One update after play applies the frame at fi 0, so the out-of-range dI values go through
    // the same path as a manual change.
    armature->getAnimation()->play("m");
    armature->update(1.0f / 60);

    DisplayManager* bare = armature->getBone("bare")->getDisplayManager();
    // With force set, asking for -1 leaves the index at -1 and keeps the force flag raised. The
    // test reads that flag back on the next line.
    bare->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(bare->getCurrentDisplayIndex(), -1);
    EXPECT_TRUE(bare->isForceChangeDisplay());
    DisplayManager* body = armature->getBone("body")->getDisplayManager();
    // Showing body's only display creates a render node. Asking for -1 afterwards removes it
    // again.
    body->changeDisplayWithIndex(0, false);
    ASSERT_NE(body->getDisplayRenderNode(), nullptr);
    body->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(body->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(body->getDisplayRenderNodeType(), 3);
}

// The log forwarder below is a lambda that captures nothing, so it reaches the test's local vector
// through this global.
std::vector<std::string>* g_logLines = nullptr;

// The movement loops over four frames, with key frames at 0 and 2. Bare asks for 0 and then 5, and
// neither exists. Body asks for 3, which is missing, and then 0, which exists. So exactly three
// bone and index pairs are missing, and each must be logged once however many passes run.
TEST_F(ArmatureDisplaysTest, AMissingDisplayIsReportedOncePerBoneAndIndex) {
    registerJson(armatureJson("hero", R"({"name": "bare"}, {"name": "body", "display_data": [{"name": "body.png"}]})",
                              R"({"name": "m", "dr": 4, "lp": true, "mov_bone_data": [
                                    {"name": "bare", "frame_data": [{"fi": 0, "dI": 0}, {"fi": 2, "dI": 5}]},
                                    {"name": "body", "frame_data": [{"fi": 0, "dI": 3}, {"fi": 2, "dI": 0}]}]})"));
    std::vector<std::string> lines;
    g_logLines = &lines;
    // Only lines containing "no display" are kept, so other log output during creation and
    // playback does not change the expected list.
    setLogForwarder([](const char* line) {
        if (std::string(line).find("no display") != std::string::npos) g_logLines->push_back(line);
    });
    Armature* armature = Armature::create("hero");
    armature->getAnimation()->play("m");
    // Several passes of the looping movement, each naming the missing ones.
    advance(armature, 4 * 6);
    // The forwarder is cleared before lines leaves scope; otherwise g_logLines would point at a
    // destroyed vector.
    setLogForwarder(nullptr);
    // The order in which bones report is not what this test checks, so the lines are sorted to
    // match the sorted expectation.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"bone bare: no display 0; hidden\n", "bone bare: no display 5; hidden\n",
                                               "bone body: no display 3; hidden\n"}));
}

// displayType 1 makes a display that is an armature, named by the inner armature's name. Index 0
// shows it as the child armature; index 1 is an ordinary sprite.
TEST_F(ArmatureDisplaysTest, ANestedArmatureIsTheChildArmatureOnlyWhileShown) {
    registerJson(armatureJson("inner", R"({"name": "core", "display_data": [{"name": "head.png"}]})",
                              R"({"name": "spin"})"),
                 "inner.json");
    registerJson(armatureJson("outer",
                              R"({"name": "holder", "display_data": [{"displayType": 1, "name": "inner"},
                                                                     {"name": "body.png"}]})",
                              R"({"name": "m"})"));
    Armature* armature = Armature::create("outer");
    Bone* holder = armature->getBone("holder");
    // Showing index 0 sets both links: the bone's child armature and the inner armature's parent
    // bone.
    holder->changeDisplayWithIndex(0, false);
    Armature* inner = holder->getChildArmature();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getName(), "inner");
    EXPECT_EQ(inner->getParentBone(), holder);
    EXPECT_NE(inner->getBone("core"), nullptr);
    // Switching to the sprite clears both links. The test still reads the inner pointer
    // afterwards, expecting it to stay alive while its display entry exists.
    holder->changeDisplayWithIndex(1, false);
    EXPECT_EQ(holder->getChildArmature(), nullptr);
    EXPECT_EQ(inner->getParentBone(), nullptr);
}

// Self shows itself directly, while ringA and ringB show each other, so either path would nest
// forever without a depth limit.
TEST_F(ArmatureDisplaysTest, ArmaturesShowingThemselvesStopNesting) {
    registerJson(armatureJson("self", R"({"name": "b", "display_data": [{"displayType": 1, "name": "self"}]})",
                              R"({"name": "m"})"),
                 "self.json");
    registerJson(armatureJson("ringA", R"({"name": "b", "display_data": [{"displayType": 1, "name": "ringB"}]})",
                              R"({"name": "m"})"),
                 "a.json");
    registerJson(armatureJson("ringB", R"({"name": "b", "display_data": [{"displayType": 1, "name": "ringA"}]})",
                              R"({"name": "m"})"),
                 "b.json");
    for (const char* name : {"self", "ringA"}) {
        Armature* armature = Armature::create(name);
        ASSERT_NE(armature, nullptr) << name;
        int depth = 0;
        // Each pass counts one armature level and steps into display 0 of bone b. The walk ends
        // when the list is empty or the display is not an armature. For ringA the levels alternate
        // ringA, ringB, ringA and so on.
        for (Armature* a = armature; a; ++depth) {
            Bone* bone = a->getBone("b");
            const auto& displays = bone->getDisplayManager()->getDecorativeDisplayList();
            // At the deepest level the display is expected to be null; dynamic_cast of a null
            // pointer yields null, which ends the walk.
            a = displays.empty() ? nullptr : dynamic_cast<Armature*>(displays.at(0)->getDisplay());
        }
        EXPECT_EQ(depth, Armature::kMaxNestingDepth) << name;
    }
}

namespace {

// Armatures reachable through the displays of an armature's bones, itself
// not counted.
int nestedArmaturesUnder(Armature* armature) {
    // Each armature found in any display counts as 1, plus everything found under it by recursion.
    // Display lists that are not currently shown are included too.
    int count = 0;
    for (const auto& entry : armature->getBoneDic()) {
        for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            if (auto* nested = dynamic_cast<Armature*>(display->getDisplay())) count += 1 + nestedArmaturesUnder(nested);
        }
    }
    return count;
}

}  // namespace

// Each round builds a fresh tree so the count is checked twice; the second round shows the budget
// holds on repeated creation as well.
TEST_F(ArmatureDisplaysTest, ArmaturesShowingThemselvesTwiceStopMultiplying) {
    // Two bones showing the armature itself: within the depth limit alone,
    // 2^15 armatures.
    registerJson(armatureJson("fan",
                              R"({"name": "b", "display_data": [{"displayType": 1, "name": "fan"}]},
                                 {"name": "c", "display_data": [{"displayType": 1, "name": "fan"}]})",
                              R"({"name": "m"})"),
                 "fan.json");
    for (int round = 0; round < 2; ++round) {
        Armature* armature = Armature::create("fan");
        ASSERT_NE(armature, nullptr);
        // Retaining, then draining the autorelease pool, leaves only the objects that are actually
        // held. The nested counts then reflect live armatures.
        armature->retain();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        const int nested = nestedArmaturesUnder(armature);
        EXPECT_EQ(nested, Armature::kMaxNestedArmatures) << round;
        EXPECT_EQ(armature->getNestedArmatureCount(), nested) << round;
        // A bone's nested armatures go with it; the count follows.
        Bone* shown = nullptr;
        Armature* first = nullptr;
        // Once the budget runs out, a bone's display 0 may hold no armature, so the first bone
        // that does is looked for.
        for (const char* name : {"b", "c"}) {
            Bone* bone = armature->getBone(name);
            first = dynamic_cast<Armature*>(bone->getDisplayManager()->getDecorativeDisplayList().at(0)->getDisplay());
            if (first) {
                shown = bone;
                break;
            }
        }
        ASSERT_NE(first, nullptr);
        // underFirst counts that armature itself plus everything nested under it, which is exactly
        // what leaves with the bone.
        const int underFirst = 1 + nestedArmaturesUnder(first);
        armature->removeBone(shown, true);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        // For example, with nested = N and a subtree of K armatures under the removed bone, the
        // armature's own count must drop to N - K.
        EXPECT_EQ(armature->getNestedArmatureCount(), nested - underFirst) << round;
        // Balances the retain above, so the armature can be freed with the pool.
        armature->release();
    }
}

// Bones of the armatures nested under an armature, its own not counted.
int nestedBonesUnder(Armature* armature) {
    // Adds the bone count of every nested armature, recursively; the starting armature's own bones
    // are excluded.
    int count = 0;
    for (const auto& entry : armature->getBoneDic()) {
        for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            if (auto* nested = dynamic_cast<Armature*>(display->getDisplay()))
                count += static_cast<int>(nested->getBoneDic().size()) + nestedBonesUnder(nested);
        }
    }
    return count;
}

TEST_F(ArmatureDisplaysTest, NestedArmaturesOfManyBonesStopAtTheBoneBudget) {
    // 300 bones, each showing the armature itself: 256 nested armatures
    // would hold 76,800 bones. And an armature larger than the whole budget
    // is never nested.
    std::string bones;
    // Builds 300 bones b0 to b299, each showing crowd itself.
    for (int i = 0; i < 300; ++i) {
        bones += (i ? ", " : "") + std::string(R"({"name": "b)") + std::to_string(i) +
                 R"(", "display_data": [{"displayType": 1, "name": "crowd"}]})";
    }
    std::string giantBones = R"({"name": "g0", "display_data": [{"displayType": 1, "name": "giant"}]})";
    // The loop adds g1 to gN with N = kMaxNestedBones. With g0 that makes kMaxNestedBones + 1
    // bones, one more than the whole budget, as checked below.
    for (int i = 1; i <= Armature::kMaxNestedBones; ++i) giantBones += R"(, {"name": "g)" + std::to_string(i) + R"("})";
    registerJson(armatureJson("crowd", bones, R"({"name": "m"})"), "crowd.json");
    registerJson(armatureJson("giant", giantBones, R"({"name": "m"})"), "giant.json");

    Armature* crowd = Armature::create("crowd");
    ASSERT_NE(crowd, nullptr);
    // The bounds allow the fill to stop short of the budget by less than one 300-bone crowd, since
    // a further armature would no longer fit.
    const int nestedBones = nestedBonesUnder(crowd);
    EXPECT_EQ(crowd->getNestedBoneCount(), nestedBones);
    EXPECT_LE(nestedBones, Armature::kMaxNestedBones);
    EXPECT_GT(nestedBones, Armature::kMaxNestedBones - 300);

    Armature* giant = Armature::create("giant");
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(giant->getBoneDic().size(), static_cast<size_t>(Armature::kMaxNestedBones + 1));
    // Giant shows itself, but a copy would exceed the bone budget alone, so no copy is made and
    // its nested bone count stays 0.
    EXPECT_EQ(nestedBonesUnder(giant), 0);
    EXPECT_EQ(giant->getNestedBoneCount(), 0);
}

// Displays made under an armature, those of its nested armatures included.
int displaysUnder(Armature* armature) {
    // Counts every display actually made, including an armature display itself and then the
    // displays inside it. Entries with no display object are skipped.
    int count = 0;
    for (const auto& entry : armature->getBoneDic()) {
        for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            if (!display->getDisplay()) continue;
            ++count;
            if (auto* nested = dynamic_cast<Armature*>(display->getDisplay())) count += displaysUnder(nested);
        }
    }
    return count;
}

// `bones` bones of 32 sprite displays each, after the given first bone.
std::string bonesOf32Sprites(const std::string& first, int bones) {
    std::string sprites;
    for (int d = 0; d < 32; ++d) sprites += d ? ", {}" : "{}";
    std::string text = first;
    for (int i = 0; i < bones; ++i) {
        text += (text.empty() ? "" : ", ") + std::string(R"({"name": "s)") + std::to_string(i) +
                R"(", "display_data": [)" + sprites + "]}";
    }
    return text;
}

// Inner has 300 × 32 = 9,600 displays. Outer has the same plus bone n showing inner, so 19,201
// displays are asked for in one tree.
TEST_F(ArmatureDisplaysTest, DisplaysStopAtOneBudgetForTheArmatureAndItsNestedOnes) {
    // Two armatures of 9,600 sprite displays each, one showing the other:
    // each alone is within the budget, together they are not.
    std::vector<std::string> lines;
    // The forwarder lambda captures nothing, so it reaches lines through this function-local
    // static.
    static std::vector<std::string>* s_lines = nullptr;
    s_lines = &lines;
    setLogForwarder([](const char* line) { s_lines->push_back(line); });
    registerJson(armatureJson("inner", bonesOf32Sprites("", 300), R"({"name": "m"})"), "inner.json");
    registerJson(armatureJson("outer",
                              bonesOf32Sprites(R"({"name": "n", "display_data": [{"displayType": 1, "name": "inner"}]})",
                                               300),
                              R"({"name": "m"})"),
                 "outer.json");
    Armature* outer = Armature::create("outer");
    // Only creation is meant to be logged, and lines is local, so the forwarder is removed right
    // after.
    setLogForwarder(nullptr);
    ASSERT_NE(outer, nullptr);
    // Inner is still nested once; only the displays that pass the budget are cut.
    ASSERT_EQ(outer->getNestedArmatureCount(), 1);
    EXPECT_EQ(displaysUnder(outer), Armature::kMaxDisplays);
    EXPECT_EQ(outer->getTreeDisplayCount(), Armature::kMaxDisplays);
    // Reaching the budget is reported by exactly one line for the whole tree, not one for each
    // display refused.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("displays under one armature") != std::string::npos; }),
              1);

    // Displays that go give their share back.
    outer->retain();
    Bone* shown = outer->getBone("n");
    auto* inner = dynamic_cast<Armature*>(shown->getDisplayManager()->getDecorativeDisplayList().at(0)->getDisplay());
    ASSERT_NE(inner, nullptr);
    // goes counts the armature display at bone n plus every display made under inner.
    const int goes = 1 + displaysUnder(inner);
    outer->removeBone(shown, true);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // The removed bone's displays return their share, so the tree count drops by goes.
    EXPECT_EQ(outer->getTreeDisplayCount(), Armature::kMaxDisplays - goes);
    outer->release();

    // Alone, the inner armature makes all of its displays.
    Armature* alone = Armature::create("inner");
    ASSERT_NE(alone, nullptr);
    // A fresh inner is its own tree with its own budget, so all 9,600 displays are made.
    EXPECT_EQ(displaysUnder(alone), 300 * 32);
}

TEST_F(ArmatureDisplaysTest, AParticleDisplayFollowsPositionAndScaleButNotRotation) {
    // fire.plist is written beside fx.json; gone.plist is never written, so display 1 has nothing
    // to load.
    tessel::testing::ScratchDir dir;
    dir.write("fire.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>maxParticles</key><real>10</real><key>duration</key><real>-1</real>
        <key>particleLifespan</key><real>1</real><key>emitterType</key><real>0</real>
        <key>textureFileName</key><string>none.png</string></dict></plist>)");
    // The bone sits at (4, 6) with cX 2 as x scale, and kX/kY set to plus and minus a quarter turn
    // in radians. The checks below expect the position and scale to carry over while the rotation
    // skew stays 0.
    const std::string bones = R"({"name": "body", "x": 4, "y": 6, "cX": 2, "kX": 1.5707964, "kY": -1.5707964,
        "display_data": [{"displayType": 2, "plist": "fire.plist"}, {"displayType": 2, "plist": "gone.plist"}]})";
    registerJson(armatureJson("fx", bones, R"({"name": "m"})"), dir.path("fx.json"));
    Armature* armature = Armature::create("fx");
    Bone* body = armature->getBone("body");
    body->changeDisplayWithIndex(0, false);
    auto* system = dynamic_cast<ParticleSystemQuad*>(body->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);
    // Marking the transform dirty makes this update recompute the bone's transform and pass it to
    // the particle system.
    body->setTransformDirty(true);
    armature->update(1.0f / 60);
    EXPECT_NEAR(system->getPositionX(), 4.0f, 1e-4);
    EXPECT_NEAR(system->getPositionY(), 6.0f, 1e-4);
    EXPECT_NEAR(system->getScaleX(), 2.0f, 1e-4);
    EXPECT_EQ(system->getRotationSkewX(), 0.0f);
    // It borrows the armature as parent without being its child.
    EXPECT_EQ(system->getParent(), armature);
    EXPECT_FALSE(armature->getChildren().contains(system));
    // A definition that does not load gives no display.
    EXPECT_EQ(body->getDisplayManager()->getDecorativeDisplayByIndex(1)->getDisplay(), nullptr);

    // Retaining the system lets it outlive the armature, so its parent link can be read after the
    // armature is torn down.
    system->retain();
    armature->removeFromParentAndCleanup(true);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    // Once the armature is gone, the borrowed parent link is expected to be cleared, not left
    // pointing at freed memory.
    EXPECT_EQ(system->getParent(), nullptr);
    system->release();
}

TEST_F(ArmatureDisplaysTest, CollidersFollowTheCurrentDisplayOnly) {
    // Each contour is a unit right triangle. Both displays get one from the texture records named
    // body and arm.
    const std::string contour = R"("contour_data": [{"vertex": [{"x": 0, "y": 1}, {"x": 1, "y": 0}, {"x": 0, "y": 0}]}])";
    registerJson(armatureJson("hit", R"({"name": "body", "x": 5, "y": 7,
                                         "display_data": [{"name": "body.png"}, {"name": "arm.png"}]})",
                              R"({"name": "m"})",
                              R"({"name": "body", )" + contour + R"(}, {"name": "arm", )" + contour + "}"));
    Armature* armature = Armature::create("hit");
    Bone* body = armature->getBone("body");
    body->changeDisplayWithIndex(0, false);
    body->setTransformDirty(true);
    armature->update(1.0f / 60);
    auto corners = [](studio::ColliderDetector* detector) {
        return detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    };
    studio::DisplayManager* displays = body->getDisplayManager();
    studio::ColliderDetector* bodyDetector = displays->getDecorativeDisplayByIndex(0)->getColliderDetector();
    studio::ColliderDetector* armDetector = displays->getDecorativeDisplayByIndex(1)->getColliderDetector();
    ASSERT_NE(bodyDetector, nullptr);
    ASSERT_NE(armDetector, nullptr);
    // Worked case: the contour points (0,1), (1,0), (0,0) shifted by the bone's (5,7) are (5,8),
    // (6,7), (5,7). The expected list holds them in reverse order.
    EXPECT_EQ(corners(bodyDetector), (std::vector<Vec2>{Vec2(5, 7), Vec2(6, 7), Vec2(5, 8)}));
    EXPECT_FALSE(armDetector->getActive());
    // The arm display has never been shown, so its detector is inactive and its corners were never
    // calculated: three zero vectors.
    EXPECT_EQ(corners(armDetector), std::vector<Vec2>(3, Vec2(0, 0)));

    // The hidden display's corners stay where they were last calculated.
    body->changeDisplayWithIndex(1, false);
    // The new position adds to the bone data's (5,7). For example, the arm's (0,0) corner goes to
    // (0,0) + (5,7) + (10,0) = (15,7).
    body->setPosition(10, 0);
    body->setTransformDirty(true);
    armature->update(1.0f / 60);
    EXPECT_FALSE(bodyDetector->getActive());
    // Body's detector is now inactive, and its corners keep the values from the previous update
    // instead of following the move.
    EXPECT_EQ(corners(bodyDetector), (std::vector<Vec2>{Vec2(5, 7), Vec2(6, 7), Vec2(5, 8)}));
    EXPECT_EQ(corners(armDetector), (std::vector<Vec2>{Vec2(15, 7), Vec2(16, 7), Vec2(15, 8)}));
}

}  // namespace
}  // namespace test
}  // namespace tessel

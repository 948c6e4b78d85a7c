// Armature files of hostile shapes: each is read in a bounded form with a
// log line, and an armature made from it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "armature_runtime_fixture.h"
#include "editor/loader/binary_json_writer.h"
#include "support/cpu_growth.h"
#include "support/scratch_dir.h"
#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/data_reader_common.h"
#include "tessel/editor/animation/armatures/tween.h"

namespace tessel {
namespace test {
namespace {

using studio::Armature;
using studio::Bone;
using studio::armature_reading::kMaxFramesPerMovementBone;
using studio::armature_reading::kMaxRecordsPerFile;

std::vector<std::string>* g_lines = nullptr;

class ArmatureHostileTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        g_lines = &_lines;
        setLogForwarder([](const char* line) { g_lines->push_back(line); });
    }
    void TearDown() override {
        setLogForwarder(nullptr);
        g_lines = nullptr;
        ArmatureRuntimeTest::TearDown();
    }

    // Loads the file as the scene loader does.
    void load(const std::string& name, const std::string& content) {
        studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(_dir.write(name, content));
    }

    int linesWith(const std::string& text) const {
        return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    tessel::testing::ScratchDir _dir;
    std::vector<std::string> _lines;
};

// One bone "b" whose movement "m" has `frames` key frames, one a frame, in
// the JSON vocabulary.
std::string longMovementJson(int frames) {
    std::string text = R"({"armature_data": [{"name": "long", "version": 1.0, "bone_data": [{"name": "b"}]}],
        "animation_data": [{"name": "long", "mov_data": [{"name": "m", "dr": )" +
                       std::to_string(frames) + R"(, "mov_bone_data": [{"name": "b", "frame_data": [)";
    for (int i = 0; i < frames; ++i) text += (i ? ",{\"fi\":" : "{\"fi\":") + std::to_string(i) + "}";
    return text + "]}]}]}]}";
}

std::string longMovementXml(int frames) {
    std::string text = R"(<skeleton><armatures><armature name="long"><b name="b"/></armature></armatures>
        <animations><animation name="long"><mov name="m" dr=")" +
                       std::to_string(frames) + R"("><b name="b">)";
    for (int i = 0; i < frames; ++i) text += R"(<f dr="1"/>)";
    return text + "</b></mov></animation></animations></skeleton>";
}

TEST_F(ArmatureHostileTest, AMovementBoneKeepsAtMostTheFrameLimit) {
    // (The binary tree form holds at most 255 elements in a list.)
    const int frames = kMaxFramesPerMovementBone + 100;
    const struct {
        const char* file;
        std::string content;
    } cases[] = {
        {"long.json", longMovementJson(frames)},
        {"long.xml", longMovementXml(frames)},
    };
    for (const auto& c : cases) {
        _lines.clear();
        load(c.file, c.content);
        const studio::AnimationData* animation = studio::ArmatureDataManager::getInstance()->getAnimationData("long");
        ASSERT_NE(animation, nullptr) << c.file;
        const studio::MovementBoneData* bone = animation->getMovement("m")->getMovementBoneData("b");
        ASSERT_NE(bone, nullptr) << c.file;
        // The XML form closes every movement bone with a copy of its last frame.
        EXPECT_GE(bone->frameList.size(), static_cast<size_t>(kMaxFramesPerMovementBone)) << c.file;
        EXPECT_LE(bone->frameList.size(), static_cast<size_t>(kMaxFramesPerMovementBone) + 1) << c.file;
        EXPECT_EQ(linesWith("more than " + std::to_string(kMaxFramesPerMovementBone) + " frames"), 1) << c.file;

        Armature* armature = Armature::create("long");
        ASSERT_NE(armature, nullptr) << c.file;
        armature->getAnimation()->play("m");
        advance(armature, 3);
        EXPECT_TRUE(armature->getAnimation()->isPlaying()) << c.file;
        studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(_dir.path(c.file));
    }
}

TEST_F(ArmatureHostileTest, AFileAddsAtMostTheRecordLimit) {
    // Movements of lists no longer than the binary tree form holds, together
    // far beyond the file's limit: 5 x 255 x 255 frames.
    const int bones = 255, movements = 5, frames = 255;
    std::string boneData, movData, movBones;
    for (int b = 0; b < bones; ++b) {
        const std::string name = "b" + std::to_string(b);
        boneData += (b ? ", " : "") + std::string(R"({"name": ")") + name + "\"}";
        movBones += (b ? ", " : "") + std::string(R"({"name": ")") + name + R"(", "frame_data": [)";
        // Frames written as empty lists: the binary tree form numbers its
        // objects in 16 bits, its lists it does not.
        for (int i = 0; i < frames; ++i) movBones += i ? ",[]" : "[]";
        movBones += "]}";
    }
    for (int m = 0; m < movements; ++m)
        movData += (m ? ", " : "") + std::string(R"({"name": "m)") + std::to_string(m) +
                   R"(", "dr": 10, "mov_bone_data": [)" + movBones + "]}";
    const std::string json = R"({"armature_data": [{"name": "many", "version": 1.0, "bone_data": [)" + boneData +
                             R"(]}], "animation_data": [{"name": "many", "mov_data": [)" + movData + "]}]}";
    const std::vector<uint8_t> tree = binaryJsonImage(json);
    const struct {
        const char* file;
        std::string content;
    } cases[] = {
        {"many.json", json},
        {"many.csb", std::string(tree.begin(), tree.end())},
    };
    for (const auto& c : cases) {
        _lines.clear();
        load(c.file, c.content);
        const studio::AnimationData* animation =
            studio::ArmatureDataManager::getInstance()->getAnimationData("many");
        ASSERT_NE(animation, nullptr) << c.file;
        size_t kept = 0;
        for (const auto& movement : animation->movementDataDic)
            for (const auto& bone : movement.second->movBoneDataDic) kept += bone.second->frameList.size();
        EXPECT_LT(kept, static_cast<size_t>(kMaxRecordsPerFile)) << c.file;
        EXPECT_GT(kept, static_cast<size_t>(kMaxRecordsPerFile) - 2000) << c.file;
        EXPECT_EQ(linesWith("more than " + std::to_string(kMaxRecordsPerFile) + " records"), 1) << c.file;

        Armature* armature = Armature::create("many");
        ASSERT_NE(armature, nullptr) << c.file;
        armature->getAnimation()->play("m0");
        advance(armature, 3);
        studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(_dir.path(c.file));
    }
}

TEST_F(ArmatureHostileTest, ALongParentChainIsMadeFromItsTopUpToTheBoneLimit) {
    // b0 <- b1 <- ... listed children first, every bone in the movement.
    const int count = static_cast<int>(Armature::kMaxBones) + 1000;
    std::string bones, movBones;
    for (int i = count - 1; i >= 0; --i) {
        const std::string name = "b" + std::to_string(i);
        bones += std::string(bones.empty() ? "" : ", ") + R"({"name": ")" + name + "\"" +
                 (i ? R"(, "parent": "b)" + std::to_string(i - 1) + "\"" : "") + "}";
        movBones += std::string(movBones.empty() ? "" : ", ") + R"({"name": ")" + name +
                    R"(", "frame_data": [{"fi": 0}, {"fi": 4, "x": 1}]})";
    }
    registerJson(armatureJson("chain", bones, R"({"name": "m", "dr": 4, "mov_bone_data": [)" + movBones + "]}"));
    Armature* armature = Armature::create("chain");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBoneDic().size(), Armature::kMaxBones);
    EXPECT_EQ(linesWith("only " + std::to_string(Armature::kMaxBones) + " are made"), 1);
    // The bones made are those nearest the top; every kMaxBoneDepth + 1
    // bones down the chain a new top bone starts.
    EXPECT_NE(armature->getBone("b0"), nullptr);
    EXPECT_NE(armature->getBone("b" + std::to_string(Armature::kMaxBones - 1)), nullptr);
    const size_t tops = (Armature::kMaxBones + Armature::kMaxBoneDepth) / (Armature::kMaxBoneDepth + 1);
    EXPECT_EQ(armature->getTopBoneList().size(), tops);
    for (const auto& entry : armature->getBoneDic()) {
        int depth = 0;
        for (Bone* up = entry.second->getParentBone(); up; up = up->getParentBone()) ++depth;
        ASSERT_LE(depth, Armature::kMaxBoneDepth) << entry.first;
    }

    armature->getAnimation()->play("m");
    EXPECT_EQ(armature->getAnimation()->getTweenList().size(), Armature::kMaxBones);
    advance(armature, 2);
}

TEST_F(ArmatureHostileTest, AnXmlMovementOfManyBonesFindsEachParentElementAtOnce) {
    // A chain of bones, each frame one to the right of its parent's in
    // armature space: relative to the parent, every frame is at x = 1. A
    // search through every bone element for each parent makes the reading
    // of 16,000 bones cost about 64 times that of 2,000 instead of 8 times
    // (bench_armature_hostile measures the time itself).
    int file = 0;
    auto measure = [&](int count) {
        std::string bones, movBones;
        for (int i = 0; i < count; ++i) {
            const std::string name = "b" + std::to_string(i);
            bones += R"(<b name=")" + name + "\"" + (i ? R"( parent="b)" + std::to_string(i - 1) + "\"" : "") + "/>";
            movBones += R"(<b name=")" + name + R"("><f x=")" + std::to_string(i) + R"(" dr="2"/></b>)";
        }
        // A name of its own each time, as the registry keeps what it read.
        const std::string armature = "many" + std::to_string(file++);
        const std::string path =
            _dir.write(armature + ".xml", R"(<skeleton><armatures><armature name=")" + armature + "\">" + bones +
                                              R"(</armature></armatures><animations><animation name=")" + armature +
                                              R"("><mov name="m" dr="2">)" + movBones +
                                              "</mov></animation></animations></skeleton>");
        const double start = tessel::testing::threadCpuSeconds();
        studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        const double seconds = tessel::testing::threadCpuSeconds() - start;

        const studio::MovementData* movement =
            studio::ArmatureDataManager::getInstance()->getAnimationData(armature)->getMovement("m");
        EXPECT_EQ(movement->movBoneDataDic.size(), static_cast<size_t>(count));
        for (int i : {1, count / 2, count - 1})
            EXPECT_NEAR(movement->getMovementBoneData("b" + std::to_string(i))->getFrameData(0)->x, 1.0f, 1e-3) << i;
        studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(path);
        return seconds;
    };
    constexpr double kLimit = 32;  // half of quadratic, twice what linear work shows
    EXPECT_LT(tessel::testing::growthToEightTimes(2000, kLimit, measure), kLimit);
}

// Counts the colour and opacity a nested armature hands down to it.
class ColourSpy : public Node {
public:
    void updateDisplayedColor(const ColorRGB& parentColor) override {
        ++colours;
        Node::updateDisplayedColor(parentColor);
    }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        ++opacities;
        Node::updateDisplayedOpacity(parentOpacity);
    }
    int colours = 0;
    int opacities = 0;
};

void collectShownArmatures(Armature* armature, std::vector<Armature*>& out) {
    for (const auto& entry : armature->getBoneDic()) {
        if (Armature* nested = entry.second->getChildArmature()) {
            out.push_back(nested);
            collectShownArmatures(nested, out);
        }
    }
}

TEST_F(ArmatureHostileTest, AColourReachesEachNestedArmatureOnce) {
    // Two bones showing the armature itself: nested as deep and as often as
    // the limits allow.
    registerJson(armatureJson("nest",
                              R"({"name": "a", "display_data": [{"displayType": 1, "name": "nest"}]},
                                 {"name": "b", "display_data": [{"displayType": 1, "name": "nest"}]})",
                              R"({"name": "m", "dr": 2, "mov_bone_data": [
                                    {"name": "a", "frame_data": [{"fi": 0, "dI": 0}]},
                                    {"name": "b", "frame_data": [{"fi": 0, "dI": 0}]}]})"),
                 "nest.json");
    Armature* armature = Armature::create("nest");
    ASSERT_NE(armature, nullptr);
    std::vector<Armature*> nested;
    collectShownArmatures(armature, nested);
    ASSERT_GT(nested.size(), 100u);
    std::vector<ColourSpy*> spies;
    for (Armature* a : nested) {
        auto* spy = new ColourSpy();
        spy->init();
        a->addChild(spy);
        spy->release();
        spies.push_back(spy);
    }
    auto reset = [&] {
        for (ColourSpy* spy : spies) spy->colours = spy->opacities = 0;
    };
    auto counts = [&](int ColourSpy::*field) {
        std::vector<int> out;
        for (ColourSpy* spy : spies) out.push_back(spy->*field);
        return out;
    };
    const std::vector<int> once(spies.size(), 1), never(spies.size(), 0);

    reset();
    armature->setColor(ColorRGB(200, 100, 50));
    EXPECT_EQ(counts(&ColourSpy::colours), once);
    EXPECT_EQ(counts(&ColourSpy::opacities), never);
    reset();
    armature->setOpacity(100);
    EXPECT_EQ(counts(&ColourSpy::opacities), once);
    EXPECT_EQ(counts(&ColourSpy::colours), never);
    EXPECT_EQ(nested.back()->getDisplayedOpacity(), 100);
    EXPECT_EQ(nested.back()->getDisplayedColor(), ColorRGB(200, 100, 50));
    armature->getAnimation()->play("m");
    advance(armature, 2);
}

}  // namespace
}  // namespace test
}  // namespace tessel

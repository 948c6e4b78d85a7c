#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/headless_director.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/display_manager.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {
namespace test {

// A headless director with the armature test sheet ("head.png", "body.png",
// "arm.png") in the sprite-frame cache; armature records come from JSON
// text given to the reader.
class ArmatureRuntimeTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        const char* data = std::getenv("TESSEL_TEST_DATA");
        ASSERT_NE(data, nullptr);
        SpriteFrameCache::getInstance()->addFramesFromPlist(std::string(data) + "/armature/armature_parts.plist");
    }
    void TearDown() override {
        studio::ArmatureDataManager::destroyInstance();
        HeadlessDirectorTest::TearDown();
    }

    static void registerJson(const std::string& text, const std::string& file = "test.json") {
        studio::DataInfo info;
        info.filePath = file;
        const size_t slash = file.find_last_of('/');
        if (slash != std::string::npos) info.baseFilePath = file.substr(0, slash + 1);
        studio::DataReaderHelper::addDataFromJsonCache(text, &info);
    }

    // An armature file of version 1.0: `bones` and `movements` are the
    // elements of "bone_data" and "mov_data".
    static std::string armatureJson(const std::string& name, const std::string& bones,
                                    const std::string& movements, const std::string& textures = "") {
        return R"({"armature_data": [{"name": ")" + name + R"(", "version": 1.0, "bone_data": [)" + bones +
               R"(]}], "animation_data": [{"name": ")" + name + R"(", "mov_data": [)" + movements +
               R"(]}], "texture_data": [)" + textures + "]}";
    }

    // Runs `frames` updates of 1/60 s on the armature.
    static void advance(studio::Armature* armature, int frames) {
        for (int i = 0; i < frames; ++i) armature->update(1.0f / 60.0f);
    }
};

}  // namespace test
}  // namespace tessel

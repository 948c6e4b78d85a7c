// Armatures built from JSON armature text and played: every armature the
// text names is created and each of its movements (the first eight) played
// for 30 frames on the headless director, then drawn once. No input may
// crash, recurse without end or read outside what it made. Nested
// armatures can make a short text thousands of bones: the frames played
// stop at a budget of bone steps per input, so that every input finishes
// well within the time limit.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "headless_director.h"
#include "tessel/core/director.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/data_reader_helper.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/display_manager.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/renderer.h"

namespace {

constexpr size_t kMaxArmatures = 8;
constexpr size_t kMaxMovements = 8;
constexpr int kFrames = 30;
constexpr long kMaxBoneSteps = 500'000;

// Bones of the armature and of every armature nested under it.
long bonesUnder(const studio::Armature* armature) {
    long count = 0;
    for (const auto& entry : armature->getBoneDic()) {
        ++count;
        for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            if (auto* nested = dynamic_cast<const studio::Armature*>(display->getDisplay())) count += bonesUnder(nested);
        }
    }
    return count;
}

std::vector<std::string> armatureNames(const std::string& text) {
    std::vector<std::string> names;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return names;
    auto list = document.FindMember("armature_data");
    if (list == document.MemberEnd() || !list->value.IsArray()) return names;
    for (const rapidjson::Value& armature : list->value.GetArray()) {
        if (names.size() == kMaxArmatures) break;
        if (!armature.IsObject()) continue;
        auto name = armature.FindMember("name");
        if (name != armature.MemberEnd() && name->value.IsString()) names.emplace_back(name->value.GetString());
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzsupport::ensureHeadlessDirector()) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    studio::DataInfo info;
    info.filePath = "fuzz.json";
    studio::DataReaderHelper::addDataFromJsonCache(text, &info);

    tessel::Renderer* renderer = tessel::Director::getInstance()->getRenderer();
    const tessel::Mat4 identity;
    long boneSteps = 0;
    for (const std::string& name : armatureNames(text)) {
        studio::Armature* armature = studio::Armature::create(name);
        if (!armature) continue;
        const long bones = std::max(1L, bonesUnder(armature));
        const studio::AnimationData* animation = armature->getAnimation()->getAnimationData();
        const size_t movements = animation ? std::min(animation->movementNames.size(), kMaxMovements) : 0;
        for (size_t m = 0; m < movements; ++m) {
            armature->getAnimation()->play(animation->movementNames[m]);
            for (int frame = 0; frame < kFrames && boneSteps < kMaxBoneSteps; ++frame, boneSteps += bones)
                armature->update(1.0f / 60.0f);
            armature->getAnimation()->gotoAndPause(static_cast<int>(m));
        }
        armature->visit(renderer, identity, 0);
    }
    studio::ArmatureDataManager::getInstance()->removeArmatureFileInfo(info.filePath);
    renderer->render();
    fuzzsupport::endOfInput();
    return 0;
}

/*
 * Builds the render node for each display record of a bone, and keeps that node following the bone
 * every frame. createDisplay first takes a share of the armature's display budget. It then
 * dispatches on displayType to a sprite, nested-armature or particle builder, and each builder
 * stores its node in the DecorativeDisplay or leaves it empty. updateDisplay moves the bone's
 * current render node according to its display type. When the bone is dirty, it also sends the new
 * transform to the display's collider detector.
 */
#include "tessel/editor/animation/armatures/display_factory.h"

#include <memory>
#include <string>
#include <utility>

#include "tessel/content/particle_system_quad.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"
#include "tessel/core/value.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/collider_detector.h"
#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/editor/animation/armatures/display_manager.h"
#include "tessel/editor/animation/armatures/skin.h"
#include "tessel/editor/animation/armatures/transform_help.h"
#include "tessel/math/affine_transform.h"

namespace studio {

namespace {

// Data version from which a sprite display record carries its own skin transform; older data uses
// the bone's rest pose instead (see createSpriteDisplay).
constexpr float kVersionRelativePoses = 0.3f;

// Cuts at the last dot: "arm.png" gives "arm", and a name with no dot is returned unchanged.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Pivot and contours of the sub-image the display names.
void initSpriteFromTextureData(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                               Skin* skin) {
    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    // The registry can be absent. Texture data is looked up by the name without its extension, the
    // same key the sprite frame name is built from.
    TextureData* textureData = registry ? registry->getTextureData(withoutExtension(displayName)) : nullptr;
    if (!textureData) return;
    // The anchor is set only when texture data is found; otherwise the skin keeps the anchor it
    // was created with.
    skin->setAnchorPoint(tessel::Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        // A detector is built only when the sub-image has contours, so displays without contours
        // carry no detector.
        if (ColliderDetector* detector = ColliderDetector::create(bone)) {
            detector->addContourDataList(textureData->contourDataList);
            decoDisplay->setColliderDetector(detector);
        }
    }
}

}  // namespace

// A bone with no armature skips the budget. When takeDisplay gives nothing, the display keeps no
// node and no budget share. A share that is taken stays with the DecorativeDisplay, whose
// destructor gives it back.
void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* data = decoDisplay->getDisplayData();
    if (!data) return;
    // Beyond the tree's budget a display stays empty, keeping its place in
    // the bone's list.
    if (Armature* armature = bone->getArmature()) {
        std::shared_ptr<ArmatureTreeCount> count = armature->takeDisplay();
        if (!count) return;
        decoDisplay->setTreeCount(std::move(count));
    }
    // Any other type, such as CS_DISPLAY_MAX, leaves the display without a node.
    switch (data->displayType) {
        case CS_DISPLAY_SPRITE: createSpriteDisplay(bone, decoDisplay); break;
        case CS_DISPLAY_ARMATURE: createArmatureDisplay(bone, decoDisplay); break;
        case CS_DISPLAY_PARTICLE: createParticleDisplay(bone, decoDisplay); break;
        default: break;
    }
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* displayData = decoDisplay->getDisplayData();
    // Frames are registered under ".png" whatever extension the data gave.
    const std::string textureName = withoutExtension(displayData->displayName);
    // An empty name gives a blank Skin; "hero/arm.jpg" is looked up as "hero/arm.png".
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    // Stored before the null check, so a failed lookup leaves the display holding null.
    decoDisplay->setDisplay(skin);
    if (!skin) return;
    skin->setBone(bone);
    initSpriteFromTextureData(bone, decoDisplay, displayData->displayName, skin);

    // Skin data is set only for a bone inside an armature; otherwise the skin keeps its default
    // transform.
    Armature* armature = bone->getArmature();
    if (armature) {
        const ArmatureData* armatureData = armature->getArmatureData();
        // Only sprite records carry a skin; the rest use the bone's rest pose.
        auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData);
        // For example, the default dataVersion of 0.1 is below 0.3, so the bone's rest transform
        // is used even for sprite records.
        if (armatureData && armatureData->dataVersion >= kVersionRelativePoses && sprite) {
            skin->setSkinData(sprite->skinData);
        } else {
            skin->setSkinData(*bone->getBoneData());
        }
    }
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    const DisplayData* displayData = decoDisplay->getDisplayData();
    const Armature* owner = bone->getArmature();
    // A display naming its own armature, or a ring of them, would nest
    // without end.
    if (owner && owner->getNestingDepth() + 1 >= Armature::kMaxNestingDepth) {
        tessel::log("armature %s: display %s nests armatures deeper than %d; left empty", owner->getName().c_str(),
                    displayData->displayName.c_str(), Armature::kMaxNestingDepth);
        return;
    }
    if (owner && !owner->canNestArmature(displayData->displayName)) {
        tessel::log("armature %s: display %s would nest more than %d armatures or %d bones; left empty",
                    owner->getName().c_str(), displayData->displayName.c_str(), Armature::kMaxNestedArmatures,
                    Armature::kMaxNestedBones);
        return;
    }
    // If creation fails, setDisplay stores null and the display stays empty.
    Armature* armature = Armature::create(displayData->displayName, bone);
    decoDisplay->setDisplay(armature);
}

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    const DisplayData* displayData = decoDisplay->getDisplayData();
    // A missing or unreadable definition would still give an empty system.
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    // The file must exist and parse to a non-empty map before a system is created. The definition
    // is therefore read once here and again by create.
    const bool readable = files->isFileExist(displayData->displayName) &&
                          !files->getValueMapFromFile(files->fullPathForFilename(displayData->displayName)).empty();
    tessel::ParticleSystemQuad* system = readable ? tessel::ParticleSystemQuad::create(displayData->displayName) : nullptr;
    if (!system) {
        tessel::log("bone %s: particle display %s does not load", bone->getName().c_str(),
                    displayData->displayName.c_str());
        return;
    }
    // Detached from any parent create may have given it, so the only link left is the non-child
    // parent set next.
    system->removeFromParentAndCleanup(true);
    // The system follows the armature without being its child; the armature
    // clears the link before it goes.
    if (Armature* armature = bone->getArmature()) system->setParent(armature);
    decoDisplay->setDisplay(system);
}

// Does nothing when the bone has no current render node.
void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty) {
    tessel::Node* display = bone->getDisplayRenderNode();
    if (!display) return;

    switch (bone->getDisplayRenderNodeType()) {
        case CS_DISPLAY_PARTICLE: {
            // A particle system takes only position and scale from the bone's transform; skew and
            // rotation from matrixToNode are not applied.
            BaseData node;
            TransformHelper::matrixToNode(bone->getNodeToArmatureTransform(), node);
            display->setPosition(node.x, node.y);
            display->setScaleX(node.scaleX);
            display->setScaleY(node.scaleY);
            display->update(dt);
            break;
        }
        case CS_DISPLAY_ARMATURE:
            // A nested armature is re-sorted and stepped every frame, dirty or not.
            display->sortAllChildren();
            display->update(dt);
            break;
        case CS_DISPLAY_SPRITE:
            // A sprite recomputes its transform only when something moved.
            if (dirty) static_cast<Skin*>(display)->updateArmatureTransform();
            break;
        default: {
            const tessel::Mat4 transform = bone->getNodeToArmatureTransform();
            display->setAdditionalTransform(&transform);
            break;
        }
    }

    if (!dirty) return;
    DecorativeDisplay* decoDisplay = bone->getCurrentDecorativeDisplay();
    ColliderDetector* detector = decoDisplay ? decoDisplay->getColliderDetector() : nullptr;
    if (detector) {
        // The collider transform keeps the display's rotation and scale, but its translation is
        // replaced by the anchor point mapped into the parent's space (m[12], m[13] hold x and y).
        // When there is an armature, the armature's own transform is applied on top.
        tessel::Mat4 t = display->getNodeToParentTransform();
        const tessel::Vec2 anchor = tessel::PointApplyTransform(display->getAnchorPointInPoints(), t);
        t.m[12] = anchor.x;
        t.m[13] = anchor.y;
        Armature* armature = bone->getArmature();
        detector->updateTransform(armature ? tessel::TransformConcat(armature->getNodeToParentTransform(), t) : t);
    }
}

}  // namespace studio

/*
 * A DecorativeDisplay holds one display record, its built node, an optional collider detector and
 * a share of the display budget. A DisplayManager builds a list of these once from its bone's
 * BoneData. showDisplayIndex chooses the current entry, with -1 meaning none.
 * setCurrentDecorativeDisplay then swaps the render node. It deactivates the old detector,
 * detaches and releases the old node, links a nested armature or restarts particles, and copies
 * the bone's colour, opacity and visibility onto the new node. Finally it reports the node, its
 * type and the entry back to the bone's cache.
 */
#include "tessel/editor/animation/armatures/display_manager.h"

#include <new>

#include "tessel/content/particle_system_quad.h"
#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/collider_detector.h"
#include "tessel/editor/animation/armatures/datas.h"
#include "tessel/editor/animation/armatures/display_factory.h"
#include "tessel/editor/animation/armatures/transform_help.h"
#include "tessel/scene/sprite.h"

namespace studio {

// When init fails the object is deleted and null is returned, so callers get either a usable
// autoreleased display or null.
DecorativeDisplay* DecorativeDisplay::create() {
    DecorativeDisplay* display = new (std::nothrow) DecorativeDisplay();
    if (display && display->init()) {
        display->autorelease();
        return display;
    }
    delete display;
    return nullptr;
}

DecorativeDisplay::~DecorativeDisplay() {
    // Gives back the budget share taken in DisplayFactory::createDisplay, when this display got
    // one.
    if (_treeCount) --_treeCount->displays;
    tessel::safeRelease(_display);
    tessel::safeRelease(_displayData);
    tessel::safeRelease(_colliderDetector);
}

void DecorativeDisplay::setDisplay(tessel::Node* display) { tessel::setRetained(_display, display); }
void DecorativeDisplay::setDisplayData(DisplayData* data) { tessel::setRetained(_displayData, data); }
void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    tessel::setRetained(_colliderDetector, detector);
}

DisplayManager* DisplayManager::create(Bone* bone) {
    DisplayManager* manager = new (std::nothrow) DisplayManager();
    if (manager && manager->init(bone)) {
        manager->autorelease();
        return manager;
    }
    delete manager;
    return nullptr;
}

DisplayManager::~DisplayManager() {
    // The list is emptied before the render node is detached and released.
    _decoDisplayList.clear();
    if (_displayRenderNode) {
        _displayRenderNode->removeFromParentAndCleanup(true);
        tessel::safeReleaseNull(_displayRenderNode);
    }
}

bool DisplayManager::init(Bone* bone) {
    _bone = bone;
    initDisplayList(bone->getBoneData());
    return true;
}

// Rebuilding also clears the set of reported missing indices, so their log lines can appear again.
// An entry whose allocation fails is skipped, and later displays move down one index.
void DisplayManager::initDisplayList(BoneData* boneData) {
    _decoDisplayList.clear();
    _reportedMissing.clear();
    if (!boneData) return;
    for (DisplayData* displayData : boneData->displayDataList) {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        if (!decoDisplay) continue;
        decoDisplay->setDisplayData(displayData);
        DisplayFactory::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

// The bone's cache is updated even when the display index does not change.
void DisplayManager::setForceChangeDisplay(bool force) {
    _forceChangeDisplay = force;
    if (_bone) _bone->setDisplayStateCache(_displayIndex, _forceChangeDisplay);
}

// The force flag is stored before the switch, and the cache is updated after it, so the bone sees
// the new index together with the flag.
void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    _forceChangeDisplay = force;
    showDisplayIndex(index);
    if (_bone) _bone->setDisplayStateCache(_displayIndex, _forceChangeDisplay);
}

void DisplayManager::showDisplayIndex(int index) {
    // Asking for the current index again changes nothing. Only indices past the end are remapped;
    // a negative index is stored as given and treated as hidden below.
    if (index == _displayIndex) return;
    if (index >= static_cast<int>(_decoDisplayList.size())) {
        // Key frames name displays the bone does not have: show none.
        if (_reportedMissing.insert(index).second)
            tessel::log("bone %s: no display %d; hidden", _bone ? _bone->getName().c_str() : "", index);
        index = -1;
        // Already hidden: there is nothing to detach.
        if (index == _displayIndex) return;
    }
    _displayIndex = index;

    if (_displayIndex < 0) {
        // The node is detached here; setCurrentDecorativeDisplay(nullptr) then releases it,
        // deactivates the old detector and clears the bone's cache.
        if (_displayRenderNode) {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(static_cast<size_t>(_displayIndex)));
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _decoDisplayList.size()) return nullptr;
    return _decoDisplayList.at(static_cast<size_t>(index));
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
    // Only the current display's detector is active, so collisions come only from what is shown.
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    _currentDecoDisplay = decoDisplay;
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector())
        _currentDecoDisplay->getColliderDetector()->setActive(true);

    tessel::Node* displayRenderNode = _currentDecoDisplay ? _currentDecoDisplay->getDisplay() : nullptr;
    if (_displayRenderNode) {
        // A nested armature that is being replaced is unlinked from the bone before its node is
        // detached and released.
        if (dynamic_cast<Armature*>(_displayRenderNode)) _bone->setChildArmature(nullptr);
        _displayRenderNode->removeFromParentAndCleanup(true);
        tessel::safeReleaseNull(_displayRenderNode);
    }
    _displayRenderNode = displayRenderNode;

    if (_displayRenderNode) {
        if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
            _bone->setChildArmature(armature);
            armature->setParentBone(_bone);
        } else if (auto* particles = dynamic_cast<tessel::ParticleSystemQuad*>(_displayRenderNode)) {
            particles->resetSystem();
        }
        _displayRenderNode->setColor(_bone->getDisplayedColor());
        _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
        // This retain pairs with the release when the node is replaced and in the destructor.
        _displayRenderNode->retain();
        _displayRenderNode->setVisible(_visible);
        _displayType = _currentDecoDisplay->getDisplayData() ? _currentDecoDisplay->getDisplayData()->displayType
                                                              : CS_DISPLAY_MAX;
    } else {
        _displayType = CS_DISPLAY_MAX;
    }
    if (_bone) _bone->setDisplayRenderNodeCache(_displayRenderNode, _displayType, _currentDecoDisplay);
}

// With no node the flag is left unchanged, and a node shown later takes the previous value at the
// setVisible call above.
void DisplayManager::setVisible(bool visible) {
    if (!_displayRenderNode) return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

// Only a visible sprite display is hit-tested, through the child with tag 0 of its node. The point
// in sprite space that the test computes is discarded.
bool DisplayManager::containPoint(const tessel::Vec2& point) const {
    if (!_visible || _displayIndex < 0) return false;
    if (!_currentDecoDisplay || !_currentDecoDisplay->getDisplayData() ||
        _currentDecoDisplay->getDisplayData()->displayType != CS_DISPLAY_SPRITE) {
        return false;
    }
    tessel::Node* display = _currentDecoDisplay->getDisplay();
    auto* sprite = display ? dynamic_cast<tessel::Sprite*>(display->getChildByTag(0)) : nullptr;
    if (!sprite) return false;
    tessel::Vec2 outPoint;
    return TransformHelper::isSpriteContainPoint(sprite, point, outPoint);
}

// With no current node the box is empty and sits at the origin.
tessel::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : tessel::Rect(0, 0, 0, 0);
}

}  // namespace studio

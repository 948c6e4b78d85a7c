/*
 * Builds and steps one bone. It owns its pose record, tween, world info, bone data and display
 * manager. Each update combines the tween pose with the rest data when the data version is 0.3 or
 * later, then with the node's own offsets and the parent bone's world values, producing
 * _worldTransform. It then refreshes the display and steps the child bones, which stay retained in
 * _childBones and point back through setParentBone. Colour, opacity and z-order come from the
 * tween data. The prefetch methods only warm caches before the armature steps or draws its bones.
 */
#include "tessel/editor/animation/armatures/bone.h"

#include <algorithm>
#include <new>

#include "tessel/editor/animation/armatures/armature.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/cache_prefetch.h"
#include "tessel/editor/animation/armatures/data_reader_common.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/display_factory.h"
#include "tessel/editor/animation/armatures/display_manager.h"
#include "tessel/editor/animation/armatures/skin.h"
#include "tessel/editor/animation/armatures/transform_help.h"
#include "tessel/editor/animation/armatures/tween.h"

namespace studio {

namespace {

constexpr float kVersionRelativePoses = 0.3f;
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

Bone::Bone() = default;

// Each pointer in _childBones holds the one reference taken in addChildBone.
Bone::~Bone() {
    for (Bone* child : _childBones) child->release();
    _childBones.clear();
    tessel::safeRelease(_tweenData);
    tessel::safeRelease(_tween);
    tessel::safeRelease(_displayManager);
    tessel::safeRelease(_worldInfo);
    tessel::safeRelease(_boneData);
    tessel::safeRelease(_childArmature);
}

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name) {
    Bone* bone = new (std::nothrow) Bone();
    if (bone && bone->init(name)) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

bool Bone::init() { return init(""); }

// Init may run again on a live bone: each owned object is released before it is replaced. A false
// return leaves some members built, and the destructor releases them.
bool Bone::init(const std::string& name) {
    if (!tessel::Node::init()) return false;
    setName(name);

    tessel::safeRelease(_tweenData);
    _tweenData = new (std::nothrow) FrameData();
    tessel::safeRelease(_tween);
    _tween = new (std::nothrow) Tween();
    tessel::safeRelease(_worldInfo);
    _worldInfo = new (std::nothrow) BaseData();
    tessel::safeRelease(_boneData);
    _boneData = new (std::nothrow) BoneData();
    if (!_tweenData || !_tween || !_worldInfo || !_boneData) return false;
    if (!_tween->init(this)) return false;

    tessel::safeRelease(_displayManager);
    // The cached display is cleared before the new manager exists, so a re-initialised bone shows
    // nothing from the old one.
    setDisplayRenderNodeCache(nullptr, CS_DISPLAY_MAX, nullptr);
    setDisplayStateCache(-1, false);
    _displayManager = new (std::nothrow) DisplayManager();
    if (!_displayManager || !_displayManager->init(this)) return false;
    return true;
}

void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) return;
    // Retaining the new data before releasing the old keeps it alive. The display list is rebuilt
    // even when the same data is passed again.
    if (_boneData != boneData) {
        boneData->retain();
        tessel::safeRelease(_boneData);
        _boneData = boneData;
    }
    setName(_boneData->name);
    _localZOrder = _boneData->zOrder;
    _displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (_armature) {
        _tween->setAnimation(_armature->getAnimation());
        // An armature without data gives version 0, which selects the absolute-pose path in update
        // and updateZOrder.
        _dataVersion = _armature->getArmatureData() ? _armature->getArmatureData()->dataVersion : 0.0f;
        _armatureParentBone = _armature->getParentBone();
    } else {
        // The player goes with the armature; a bone kept longer must not
        // raise events through it.
        _tween->setAnimation(nullptr);
        _armatureParentBone = nullptr;
    }
}

void Bone::setChildArmature(Armature* armature) {
    if (_childArmature == armature) return;
    // Clearing the child armature also detaches it from this bone before it is released.
    if (!armature && _childArmature) _childArmature->setParentBone(nullptr);
    tessel::safeRetain(armature);
    tessel::safeRelease(_childArmature);
    _childArmature = armature;
}

void Bone::update(float delta) {
    // A changed parent bone, or the bone that holds this armature, makes this bone dirty even when
    // its own pose did not change.
    if (_parentBone) _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    if (_armatureParentBone && !_boneTransformDirty) _boneTransformDirty = _armatureParentBone->isTransformDirty();

    if (_boneTransformDirty) {
        BaseData& info = *_worldInfo;
        info.copy(_tweenData);
        // From version 0.3 on, poses are offsets from the bone's rest data, so they are combined
        // with it before the node's own values are applied.
        if (_dataVersion >= kVersionRelativePoses) {
            TransformHelper::nodeConcat(info, *_boneData);
            info.scaleX -= 1.0f;
            info.scaleY -= 1.0f;
        }

        info.x += _position.x;
        info.y += _position.y;
        info.scaleX *= _scaleX;
        info.scaleY *= _scaleY;
        // Rotations are in degrees and become radians (×π/180) added to the skews, with opposite
        // signs. For example, 90° adds about 1.5708 to skewX and subtracts it from skewY.
        info.skewX += _skewX + _rotationZ_X * kDegreesToRadians;
        info.skewY += _skewY - _rotationZ_Y * kDegreesToRadians;

        // The parent's 2D matrix entries turn and scale the local position before the parent's
        // world position is added. With a parent turned 90° (m[0]=0, m[1]=1, m[4]=-1, m[5]=0), a
        // local (10, 0) becomes (w.x, w.y + 10).
        Bone* parent = _parentBone ? _parentBone : _armatureParentBone;
        if (parent) {
            const tessel::Mat4& m = parent->_worldTransform;
            const BaseData& w = *parent->_worldInfo;
            const float x = info.x;
            const float y = info.y;
            info.x = x * m.m[0] + y * m.m[4] + w.x;
            info.y = x * m.m[1] + y * m.m[5] + w.y;
            info.scaleX *= w.scaleX;
            info.scaleY *= w.scaleY;
            info.skewX += w.skewX;
            info.skewY += w.skewY;
        }

        TransformHelper::nodeToMatrix(info, _worldTransform);
        // For a bone of a nested armature, that armature's own node transform is folded into the
        // bone's transform.
        if (_armatureParentBone && _armature) {
            _worldTransform = tessel::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
        }
    }

    DisplayFactory::updateDisplay(this, delta,
                                  _boneTransformDirty || (_armature && _armature->getArmatureTransformDirty()));

    // By index: an update may change the list (a movement event handler
    // re-parenting bones) and a copy would cost every frame.
    for (size_t i = 0; i < _childBones.size(); ++i) _childBones[i]->update(delta);
    // The flag is cleared only after the children have updated, so their update still sees this
    // bone as changed.
    _boneTransformDirty = false;
}

// Forcing the real colour to white makes the displayed colour equal the parent's; the tint from
// the pose is applied in updateColor.
void Bone::updateDisplayedColor(const tessel::ColorRGB& parentColor) {
    _realColor = tessel::ColorRGB(255, 255, 255);
    tessel::Node::updateDisplayedColor(parentColor);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    _realOpacity = 255;
    tessel::Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateColor() {
    tessel::Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display) return;
    // Multiplies the two channels and divides by 255. For example, tween 128 and displayed 200
    // give 25600 / 255 = 100. The wide type keeps large products from overflowing before the
    // result is masked to 8 bits.
    auto channel = [](int tween, int displayed) {
        return static_cast<uint8_t>((static_cast<long long>(tween) * displayed / 255) & 0xFF);
    };
    const tessel::ColorRGB color(channel(_tweenData->r, _displayedColor.r), channel(_tweenData->g, _displayedColor.g),
                                 channel(_tweenData->b, _displayedColor.b));
    const uint8_t opacity = channel(_tweenData->a, _displayedOpacity);
    if (_displayRenderNodeType == CS_DISPLAY_ARMATURE) {
        // Each setting walks the whole nested armature, whose bones come
        // back here for the armatures nested in them: setting what is
        // already there would double the walk at every level.
        if (display->getColor() != color || display->getDisplayedColor() != color) display->setColor(color);
        if (display->getOpacity() != opacity || display->getDisplayedOpacity() != opacity) display->setOpacity(opacity);
        return;
    }
    // Other display kinds are set every time without comparing first.
    display->setColor(color);
    display->setOpacity(opacity);
}

void Bone::updateZOrder() {
    if (_dataVersion >= kVersionRelativePoses) {
        // For relative data, the pose z-order is an offset from the rest z-order.
        setLocalZOrder(armature_reading::saturatingAdd(_tweenData->zOrder, _boneData->zOrder));
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

void Bone::setLocalZOrder(int zOrder) {
    // The base setter runs only when the order really changes.
    if (_localZOrder != zOrder) tessel::Node::setLocalZOrder(zOrder);
}

tessel::Mat4 Bone::getNodeToWorldTransform() const {
    // The armature's transform applies after the bone's: a turned armature
    // turns the bone's offset too.
    return _armature ? tessel::TransformConcat(_armature->getNodeToWorldTransform(), _worldTransform) : _worldTransform;
}

void Bone::addChildBone(Bone* child) {
    // Null and repeated children are ignored, so each child appears once and holds one reference.
    if (!child || std::find(_childBones.begin(), _childBones.end(), child) != _childBones.end()) return;
    if (_childBones.empty()) _childBones.reserve(4);
    child->retain();
    _childBones.push_back(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
    auto it = std::find(_childBones.begin(), _childBones.end(), bone);
    if (!bone || it == _childBones.end()) return;
    if (recursion) {
        // The list is copied because each nested removal erases from bone->_childBones.
        // Grandchildren are detached depth-first, before the bone itself.
        const std::vector<Bone*> grandChildren(bone->_childBones);
        for (Bone* child : grandChildren) bone->removeChildBone(child, recursion);
    }
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // The bone is searched for again instead of reusing it, so the calls above cannot leave a
    // stale iterator.
    _childBones.erase(std::find(_childBones.begin(), _childBones.end(), bone));
    // The release comes last because it may destroy the bone.
    bone->release();
}

void Bone::removeFromParent(bool recursion) {
    if (_parentBone) _parentBone->removeChildBone(this, recursion);
}

void Bone::setBlendFunc(const tessel::BlendFunc& blendFunc) {
    if (_blendFunc != blendFunc) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* display = _displayManager ? _displayManager->getCurrentDecorativeDisplay() : nullptr;
    return display ? display->getColliderDetector() : nullptr;
}

void Bone::changeDisplayWithIndex(int index, bool force) { _displayManager->changeDisplayWithIndex(index, force); }

// The hot range spans from _boneData to the end of _displayManager in declaration order.
// _displayManager must stay declared after _boneData, or the computed size goes negative.
void Bone::prefetchForStep() const {
    // The node's position, scale, skew and rotation, then the bone's own.
    touchBytes(this, 0, 64);
    touchByte(&_scaleY);
    touchByte(&_skewX);
    touchByte(&_rotationZ_Y);
    const char* hot = reinterpret_cast<const char*>(&_boneData);
    const char* hotEnd = reinterpret_cast<const char*>(&_displayManager + 1);
    touchBytes(hot, 0, static_cast<std::size_t>(hotEnd - hot));
}

void Bone::prefetchLinksForStep() const {
    touchPoseRecord(_tweenData);
    if (_worldInfo) touchBytes(_worldInfo, 0, sizeof(BaseData));
    // The display record (for its collider detector) and the list of child
    // bones. Not the display manager: only key frames ask it, and reading it
    // every frame was measured to cost more than it saves.
    if (_currentDecoDisplay) touchBytes(_currentDecoDisplay, 0, sizeof(DecorativeDisplay));
    if (!_childBones.empty()) touchByte(_childBones.data());
    // The type tag guarantees the render node is a Skin before the cast.
    if (_displayRenderNodeType == CS_DISPLAY_SPRITE && _displayRenderNode)
        static_cast<const Skin*>(_displayRenderNode)->prefetchForStep();
}

void Bone::prefetchForDraw() const {
    // These compiler prefetch hints never change behaviour; they only ask for cache lines early.
    __builtin_prefetch(this);
    __builtin_prefetch(&_displayRenderNode);
    __builtin_prefetch(&_blendFunc);
}

void Bone::prefetchLinksForDraw() const {
    if (_displayRenderNodeType == CS_DISPLAY_SPRITE && _displayRenderNode)
        static_cast<const Skin*>(_displayRenderNode)->prefetchForDraw();
}


}  // namespace studio

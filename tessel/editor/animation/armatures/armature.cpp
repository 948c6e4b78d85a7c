/*
 * Implements the skeletal armature node. init makes bones from the armature record registered
 * under the given name, or registers fresh empty records under "new_armature". It poses the bones
 * with frame 0 of the first movement and then sizes the node around their displays. Each update
 * prefetches bone data, steps the animation player, and then updates the top bones, which carry
 * their child bones. Drawing does not visit the bones as ordinary children: it draws each bone's
 * display node directly, with a blend function chosen per bone. An ArmatureTreeCount is shared by
 * an armature and the armatures nested in its bones, so that the limits on nested armatures, bones
 * and displays hold for the whole tree.
 */
#include "tessel/editor/animation/armatures/armature.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "tessel/content/particle_system.h"
#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/editor/animation/armatures/armature_animation.h"
#include "tessel/editor/animation/armatures/armature_data_manager.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/editor/animation/armatures/cache_prefetch.h"
#include "tessel/editor/animation/armatures/collider_detector.h"
#include "tessel/editor/animation/armatures/datas_movement.h"
#include "tessel/editor/animation/armatures/display_manager.h"
#include "tessel/editor/animation/armatures/skin.h"
#include "tessel/editor/animation/armatures/tween.h"
#include "tessel/math/affine_transform.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/immediate_draw.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"

namespace studio {

namespace {

const char* const kNewArmatureName = "new_armature";

template <class Init>
Armature* createArmature(Init init) {
    // A failed init deletes the object at once; only a successful one is autoreleased.
    Armature* armature = new (std::nothrow) Armature();
    if (armature && init(armature)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

// Bones of the armature records registered under `name` (none if there
// are none).
int registeredBoneCount(const std::string& name) {
    // An empty name skips the registry lookup, and an unregistered name counts 0 bones.
    const ArmatureData* data = name.empty() ? nullptr : ArmatureDataManager::getInstance()->getArmatureData(name);
    return data ? static_cast<int>(data->boneDataDic.size()) : 0;
}

}  // namespace

Armature::Armature() = default;

Armature::~Armature() {
    // Bones lose their link back to this armature before it goes.
    clearBones();
    tessel::safeRelease(_animation);
    if (_countedAsNested && _nested) {
        // Takes back exactly what init added; the bone count is the one taken from the registry at
        // that time, not the number of bones actually made.
        --_nested->armatures;
        _nested->bones -= _countedBones;
    }
}

Armature* Armature::create() {
    return createArmature([](Armature* a) { return a->init(); });
}

Armature* Armature::create(const std::string& name) {
    return createArmature([&](Armature* a) { return a->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    return createArmature([&](Armature* a) { return a->init(name, parentBone); });
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone) {
    _parentBone = parentBone;
    // Counted before its own bones are made, so that displays nested
    // further down see it.
    if (Armature* owner = parentBone ? parentBone->getArmature() : nullptr) {
        if (!owner->_nested) owner->_nested = std::make_shared<ArmatureTreeCount>();
        // The flag keeps a second init from counting the same armature twice.
        if (!_countedAsNested) {
            // The nested armature shares its owner's count object, so armatures nested deeper,
            // whose owner is this one, add to the same totals.
            _nested = owner->_nested;
            _countedBones = registeredBoneCount(name);
            ++_nested->armatures;
            _nested->bones += _countedBones;
            _countedAsNested = true;
        }
    }
    return init(name);
}

bool Armature::canNestArmature(const std::string& name) const {
    if (getNestedArmatureCount() >= kMaxNestedArmatures) return false;
    // Example: with 10 bones of room left in the tree, a record of 10 bones still fits and one of
    // 11 does not.
    return registeredBoneCount(name) <= kMaxNestedBones - getNestedBoneCount();
}

std::shared_ptr<ArmatureTreeCount> Armature::takeDisplay() {
    if (!_nested) _nested = std::make_shared<ArmatureTreeCount>();
    // Once the tree holds kMaxDisplays displays, every further request gets null. The log line is
    // written once per tree.
    if (_nested->displays >= kMaxDisplays) {
        if (!_nested->reportedDisplays) {
            _nested->reportedDisplays = true;
            tessel::log("armature %s: more than %d displays under one armature; the rest are left empty",
                        getName().c_str(), kMaxDisplays);
        }
        return nullptr;
    }
    ++_nested->displays;
    // The caller keeps the shared count, which was already raised by one for it.
    return _nested;
}

void Armature::clearBones() {
    // Particle displays borrow this armature as their parent without being
    // its children: the link goes before the armature does.
    for (const auto& entry : _boneDic) {
        for (DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            tessel::Node* node = display->getDisplay();
            if (node && node->getParent() == this && dynamic_cast<tessel::ParticleSystem*>(node)) {
                node->setParent(nullptr);
            }
        }
        entry.second->setArmature(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
}

bool Armature::init(const std::string& name) {
    // Children and bones are cleared so that init can run again on the same armature.
    if (!tessel::Node::init()) return false;
    removeAllChildren();
    clearBones();

    tessel::safeRelease(_animation);
    _animation = new (std::nothrow) ArmatureAnimation();
    // Each init makes a new animation player and releases the old one.
    if (!_animation || !_animation->init(this)) return false;

    _blendFunc = tessel::BlendFunc::PREMULTIPLIED_ALPHA;
    setName(name);

    ArmatureDataManager* registry = ArmatureDataManager::getInstance();
    if (!registry) return false;

    if (!name.empty()) {
        AnimationData* animationData = registry->getAnimationData(name);
        ArmatureData* armatureData = registry->getArmatureData(name);
        // A missing record is logged, but init goes on: without an armature record no bones are
        // made, and without animation data the bones are not posed.
        if (!armatureData || !animationData) {
            tessel::log("armature %s: no %s registered", name.c_str(), armatureData ? "animation" : "armature");
        }
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);

        if (armatureData) {
            MovementData* movData = nullptr;
            if (animationData && !animationData->movementNames.empty()) {
                // The first movement name gives the starting pose.
                movData = animationData->getMovement(animationData->movementNames.front());
            } else {
                tessel::log("armature %s: the animation has no movements", name.c_str());
            }
            BoneDepths depths;
            for (const std::string& boneName : armatureData->boneDataDic.keys()) {
                Bone* bone = createBone(boneName, depths);
                // Bones are still made when there is no movement, but they are left unposed.
                if (!bone || !movData) continue;
                MovementBoneData* movBoneData = movData->getMovementBoneData(bone->getName());
                if (!movBoneData || movBoneData->frameList.empty()) continue;
                FrameData* frameData = movBoneData->getFrameData(0);
                // Frame 0 of the bone's movement data becomes its tween state, and that frame's
                // display index is applied.
                bone->getTweenData()->copy(frameData);
                bone->changeDisplayWithIndex(frameData->displayIndex, false);
            }
        }
        // createBone returns null once kMaxBones bones exist, so a record that is too large is
        // reported once here with both counts.
        if (armatureData && _boneDic.size() < armatureData->boneDataDic.size() && _boneDic.size() >= kMaxBones) {
            tessel::log("armature %s: %zu bones; only %zu are made", name.c_str(), armatureData->boneDataDic.size(),
                        kMaxBones);
        }
        // A zero-length step applies the pose before the bounding box is measured.
        update(0.0f);
        updateOffsetPoint();
    } else {
        setName(kNewArmatureName);
        // An unnamed armature gets new, empty records, registered so that the name lookups used
        // elsewhere find them.
        ArmatureData* armatureData = ArmatureData::create();
        AnimationData* animationData = AnimationData::create();
        if (!armatureData || !animationData) return false;
        armatureData->name = kNewArmatureName;
        animationData->name = kNewArmatureName;
        registry->addArmatureData(kNewArmatureName, armatureData);
        registry->addAnimationData(kNewArmatureName, animationData);
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(tessel::GLProgramState::getForProgramKey(tessel::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Armature::setArmatureData(ArmatureData* armatureData) { _armatureData = armatureData; }

Bone* Armature::createBone(const std::string& boneName, BoneDepths& depths) {
    // A bone that was already made, for example as the parent of an earlier one, is returned as it
    // is.
    if (Bone* existing = getBone(boneName)) return existing;
    BoneData* boneData = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    // Returns null when the record is missing or the armature is full.
    if (!boneData || _boneDic.size() >= kMaxBones) return nullptr;

    // Parents come first. The walk up stops at the first bone already made,
    // so every bone is walked over once however long the chains are.
    std::vector<BoneData*> chain;  // this bone first, then its parents
    std::unordered_map<std::string, size_t> onChain;
    Bone* anchor = nullptr;       // the bone made before that the chain hangs under
    size_t ringStart = SIZE_MAX;  // chain[ringStart..] lead back to each other
    // The walk up ends at a bone with no parent name, at a parent already made (the anchor), at a
    // parent already on this chain (a ring), or at a missing parent record. A missing record is
    // logged and ends the chain as a top bone.
    for (BoneData* data = boneData; data;) {
        onChain.emplace(data->name, chain.size());
        chain.push_back(data);
        const std::string& parentName = data->parentName;
        data = nullptr;
        if (parentName.empty()) break;
        if ((anchor = getBone(parentName))) break;
        // Example: D's parent is A, A's parent is B, and B's parent is A. The chain is [D, A, B],
        // and A is found at index 1, so ringStart is 1: B and A become top bones and D hangs under
        // A.
        if (auto seen = onChain.find(parentName); seen != onChain.end()) {
            ringStart = seen->second;
            break;
        }
        data = _armatureData->getBoneData(parentName);
        if (!data) {
            tessel::log("armature %s: bone %s names a missing parent %s; made a top bone", getName().c_str(),
                        chain.back()->name.c_str(), parentName.c_str());
        }
    }

    // Made from the top down, as far as the armature has room.
    const size_t room = kMaxBones > _boneDic.size() ? kMaxBones - _boneDic.size() : 0;
    // Example: with room for 3 bones and a chain of 5 (the bone and four ancestors), first is 2.
    // Only the three topmost ancestors are made, and the call returns null because the requested
    // bone was not.
    const size_t first = chain.size() > room ? chain.size() - room : 0;
    Bone* made = nullptr;
    // Goes from the chain's top (its last entry) down to index first, so each parent exists before
    // its child.
    for (size_t i = chain.size(); i-- > first;) {
        BoneData* data = chain[i];
        // The topmost entry of the chain hangs under the anchor, or under nothing when there is
        // none.
        Bone* parent = i + 1 < chain.size() ? made : anchor;
        if (i >= ringStart) {
            tessel::log("armature %s: bone %s has a parent chain that comes back to it; made a top bone",
                        getName().c_str(), data->name.c_str());
            parent = nullptr;
        }
        int depth = 0;
        if (parent) {
            auto known = depths.find(parent);
            // depths holds only bones made through this depths map. A parent made some other way
            // counts as depth 0, which gives its child depth 1.
            depth = known != depths.end() ? known->second + 1 : 1;
            // A bone deeper than kMaxBoneDepth is cut loose as a top bone with depth 0, so
            // counting starts again for its children.
            if (depth > kMaxBoneDepth) {
                tessel::log("armature %s: bone %s has a parent chain that runs too deep; made a top bone",
                            getName().c_str(), data->name.c_str());
                parent = nullptr;
                depth = 0;
            }
        }
        Bone* bone = Bone::create(data->name);
        // An allocation failure stops the chain; the ancestors already made stay in the armature.
        if (!bone) return nullptr;
        addBone(bone, parent ? parent->getName() : std::string());
        bone->setBoneData(data);
        bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
        depths[bone] = depth;
        made = bone;
    }
    return first == 0 ? made : nullptr;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    // A second bone with the same name is ignored. A parent name that is not found makes the bone
    // a top bone.
    if (!bone || _boneDic.contains(bone->getName())) return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    // Every bone is also a node child of the armature; draw and getBoundingBox go through this
    // list.
    addChild(bone);
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone) return;
    // Held during removal so that dropping it from the bone map and the child list cannot free it
    // part of the way through.
    bone->retain();
    // The tween is removed from the player first, so the player does not step a bone that is being
    // removed.
    if (_animation) _animation->removeTween(bone->getTween());
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    _boneDic.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

// Callers treat a null result as meaning there is no bone of that name.
Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone) return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    // A bone under itself or under one of its descendants would leave the
    // tree in a ring.
    for (Bone* up = parent; up; up = up->getParentBone()) {
        // Example: moving A under its grandchild C walks up from C to B and then to A, finds A,
        // and refuses the change.
        if (up == bone) {
            tessel::log("armature %s: bone %s cannot go under %s", getName().c_str(), bone->getName().c_str(),
                        parentName.c_str());
            return;
        }
    }
    bone->retain();
    if (Bone* old = bone->getParentBone()) {
        old->removeChildBone(bone, false);
        bone->setParentBone(nullptr);
    }
    // An empty name only takes the bone off its old parent. A name that is not found leaves the
    // bone detached and adds it to the top list if it is not there already.
    if (!parentName.empty()) {
        if (parent) {
            parent->addChildBone(bone);
            // A bone moved under a parent stops being a top bone, so it is not updated twice in
            // one step.
            _topBoneList.eraseObject(bone);
        } else if (!_topBoneList.contains(bone)) {
            _topBoneList.pushBack(bone);
        }
    }
    bone->release();
}

void Armature::setParentBone(Bone* parentBone) {
    _parentBone = parentBone;
    for (const auto& entry : _boneDic) entry.second->setArmature(this);
}

void Armature::setAnimation(ArmatureAnimation* animation) {
    // The player is exchanged through setRetained before the tweens are pointed at it.
    tessel::setRetained(_animation, animation);
    // The bones' tweens tell their frame events to the armature's player:
    // they follow it, or would tell a player that may be gone.
    for (const auto& entry : _boneDic) {
        if (Tween* tween = entry.second->getTween()) tween->setAnimation(_animation);
    }
}

int Armature::getNestingDepth() const {
    int depth = 0;
    // Counts parent bones across the armatures enclosing this one. The bound keeps the walk
    // finite, so the result is at most kMaxNestingDepth + 1. Example: an armature shown in a bone
    // of a top-level armature gives 1.
    for (const Bone* bone = _parentBone; bone && bone->getArmature() && depth <= kMaxNestingDepth;
         bone = bone->getArmature()->getParentBone()) {
        ++depth;
    }
    return depth;
}

void Armature::prefetchBonesForStep() const {
    // In stages, so that each stage reads only what the one before asked
    // for, and in the order of use: the tweens and their records first (the
    // movement steps them before the bones), then the bones and what they
    // point at.
    const tessel::Vector<Tween*>* tweens = _animation ? &_animation->getTweenList() : nullptr;
    if (tweens)
        for (const Tween* tween : *tweens) tween->prefetchForUpdate();
    for (const tessel::Node* child : _children) touchByte(child);
    if (tweens)
        for (const Tween* tween : *tweens) tween->prefetchRecordsForUpdate();
    // Only children whose type is exactly Bone are prefetched; subclasses of Bone are left out
    // here.
    for (const tessel::Node* child : _children)
        if (typeid(*child) == typeid(Bone)) static_cast<const Bone*>(child)->prefetchForStep();
    for (const tessel::Node* child : _children)
        if (typeid(*child) == typeid(Bone)) static_cast<const Bone*>(child)->prefetchLinksForStep();
}

void Armature::prefetchBonesForDraw() const {
    // The child nodes themselves are fetched before their members are read.
    for (const tessel::Node* child : _children) __builtin_prefetch(child);
    for (const tessel::Node* child : _children)
        if (typeid(*child) == typeid(Bone)) static_cast<const Bone*>(child)->prefetchForDraw();
    for (const tessel::Node* child : _children)
        if (typeid(*child) == typeid(Bone)) static_cast<const Bone*>(child)->prefetchLinksForDraw();
}

void Armature::update(float dt) {
    // A step goes through every bone, its records and its skin; after other
    // work (the driver's drawing) went through the caches each would be a
    // wait for memory. Asked for all at once, the waits overlap.
    prefetchBonesForStep();
    if (_animation) _animation->update(dt);
    // By index: a movement event handler may change the list, and a copy
    // would allocate every frame.
    for (size_t i = 0; i < _topBoneList.size(); ++i) _topBoneList.at(i)->update(dt);
    // Cleared after each step; getNodeToParentTransform sets it again whenever the node's own
    // transform was dirty.
    _armatureTransformDirty = false;
}

const tessel::Mat4& Armature::getNodeToParentTransform() const {
    // Checked before the base call, which recomputes the matrix.
    if (_transformDirty) _armatureTransformDirty = true;
    return tessel::Node::getNodeToParentTransform();
}

void Armature::onEnter() {
    tessel::Node::onEnter();
    // Only armatures in the running scene are stepped; onExit stops the updates again.
    scheduleUpdate();
}

void Armature::onExit() {
    tessel::Node::onExit();
    unscheduleUpdate();
}

void Armature::visit(tessel::Renderer* renderer, const tessel::Mat4& parentTransform, uint32_t parentFlags) {
    // Hidden armatures, and armatures outside the visiting camera's view, are neither drawn nor
    // transformed.
    if (!_visible || !isSeenByVisitingCamera()) return;
    const uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    tessel::Director* director = tessel::Director::getInstance();
    director->pushMatrix(tessel::Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Children are not visited through the base visit; draw goes through all of them itself, in
    // sorted order.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(tessel::Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(tessel::Renderer* renderer, const tessel::Mat4& transform, uint32_t flags) {
    // Bones and their skins lie apart in memory: ask for all of them first.
    prefetchBonesForDraw();
    for (size_t i = 0; i < _children.size(); ++i) {
        tessel::Node* child = _children.at(i);
        // Nearly every child is a plain bone: the exact type test is cheap.
        auto* bone = typeid(*child) == typeid(Bone) ? static_cast<Bone*>(child) : dynamic_cast<Bone*>(child);
        if (!bone) {
            // Children that are not bones are visited as ordinary nodes.
            child->visit(renderer, transform, flags);
            continue;
        }
        tessel::Node* node = bone->getDisplayRenderNode();
        // A bone with no display node draws nothing.
        if (!node) continue;
        switch (bone->getDisplayRenderNodeType()) {
            case CS_DISPLAY_SPRITE: {
                auto* skin = static_cast<Skin*>(node);
                skin->updateTransform();
                const tessel::BlendFunc& boneBlend = bone->getBlendFunc();
                // A bone's own blend function wins when it is not the premultiplied default. When
                // both the bone and the armature use the default and the skin's texture has no
                // premultiplied alpha, straight alpha is used. Otherwise the armature's blend
                // function applies.
                if (boneBlend != tessel::BlendFunc::PREMULTIPLIED_ALPHA) {
                    skin->setBlendFunc(boneBlend);
                } else if (_blendFunc == boneBlend && skin->getTexture() &&
                           !skin->getTexture()->hasPremultipliedAlpha()) {
                    skin->setBlendFunc(tessel::BlendFunc::STRAIGHT_ALPHA);
                } else {
                    skin->setBlendFunc(_blendFunc);
                }
                skin->draw(renderer, transform, flags);
                break;
            }
            case CS_DISPLAY_ARMATURE:
                // A nested armature is drawn directly with this armature's transform, without a
                // visit of its own.
                node->draw(renderer, transform, flags);
                break;
            default:
                node->visit(renderer, transform, flags);
                break;
        }
    }
}

tessel::Rect Armature::getBoundingBox() const {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (tessel::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) continue;
        const tessel::Rect r = bone->getDisplayManager()->getBoundingBox();
        // An all-zero box means the bone shows nothing, so it is left out of the union; a
        // zero-size box at a non-zero origin still counts.
        if (r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0) continue;
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
    }
    // Example: bone boxes (0, 0, 10, 10) and (5, -5, 10, 10) give a union of (0, -5, 15, 15)
    // before the transform. With no boxes at all, the result is the transform of an empty
    // rectangle at the origin.
    return tessel::RectApplyTransform(tessel::Rect(minX, minY, maxX - minX, maxY - minY), getNodeToParentTransform());
}

void Armature::updateOffsetPoint() {
    const tessel::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    // Example: a bounding box at (-20, -10) with size 40 x 20 gives an offset of (20, 10) and an
    // anchor of (0.5, 0.5).
    _offsetPoint = tessel::Vec2(-rect.origin.x, -rect.origin.y);
    // A zero width or height would divide by zero, so the anchor is left as it was.
    if (rect.size.width != 0 && rect.size.height != 0) {
        setAnchorPoint(tessel::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

void Armature::setAnchorPoint(const tessel::Vec2& point) {
    if (point.equals(_anchorPoint)) return;
    _anchorPoint = point;
    // The anchor in points is moved back by the offset, while the real anchor in points is not, so
    // the bones keep their place relative to the node's position.
    _anchorPointInPoints = tessel::Vec2(_contentSize.width * _anchorPoint.x - _offsetPoint.x,
                                        _contentSize.height * _anchorPoint.y - _offsetPoint.y);
    _realAnchorPointInPoints = tessel::Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _transformDirty = _inverseDirty = true;
}

void Armature::drawContour() {
    for (const auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector) continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<tessel::Vec2>& vertices = body->getCalculatedVertexList();
            if (vertices.empty()) continue;
            // Each collider body is drawn as a closed polygon through its calculated vertices;
            // bodies with no vertices are skipped.
            tessel::ImmediateDraw::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
        }
    }
}

}  // namespace studio

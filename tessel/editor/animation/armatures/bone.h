#pragma once

#include <string>
#include <vector>

#include "tessel/core/vector.h"
#include "tessel/math/blend_func.h"
#include "tessel/math/mat4.h"
#include "tessel/scene/node.h"

namespace studio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DecorativeDisplay;
class DisplayManager;
class FrameData;
class Tween;

// One bone of an armature: its pose (tweenData, written by its tween), its
// armature-space transform, its displays and its child bones. Bones are node
// children of the armature; the bone tree is kept apart from the node tree.
class Bone : public tessel::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    // Child bones follow this bone; they are not its node children.
    void addChildBone(Bone* child);
    Bone* getParentBone() const { return _parentBone; }
    void removeChildBone(Bone* bone, bool recursion);
    using tessel::Node::removeFromParent;
    void removeFromParent(bool recursion);
    void setParentBone(Bone* parent) { _parentBone = parent; }
    const std::vector<Bone*>& getChildBones() const { return _childBones; }

    // Recomputes the transform when the pose or a parent changed, then
    // updates the display and the child bones.
    void update(float delta) override;

    void updateDisplayedColor(const tessel::ColorRGB& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;

    tessel::Mat4 getNodeToWorldTransform() const override;
    // The bone-to-armature transform.
    virtual tessel::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }

    // The collider detector of the current display, or null.
    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const tessel::BlendFunc& blendFunc);
    virtual const tessel::BlendFunc& getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

    Tween* getTween() const { return _tween; }
    // Shows display `index` (-1 hides); `force` keeps it against key frames.
    void changeDisplayWithIndex(int index, bool force);
    tessel::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayRenderNodeType; }
    // The display manager's current record.
    DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // The display manager's index and force flag, also kept here: a key
    // frame showing the display already shown (or any, while forced)
    // changes nothing, and need not visit the manager.
    void setDisplayStateCache(int index, bool forced) {
        _shownDisplayIndex = index;
        _displayForced = forced;
    }
    bool keyFrameKeepsDisplay(int index) const { return _displayForced || index == _shownDisplayIndex; }
    // Kept by the display manager: the step and the drawing walk every bone
    // each frame and should not visit the manager for it.
    void setDisplayRenderNodeCache(tessel::Node* node, int type, DecorativeDisplay* current) {
        _displayRenderNode = node;
        _displayRenderNodeType = type;
        _currentDecoDisplay = current;
    }

    // Cache hints for the armature, which asks for all its bones before it
    // goes through them: first the bone's own fields, then (once the bone is
    // there) what it points at. The tweens are asked for apart.
    void prefetchForStep() const;
    void prefetchLinksForStep() const;
    void prefetchForDraw() const;
    void prefetchLinksForDraw() const;

    Bone();

protected:

    // What every step and drawing reads comes first, together.
    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    Bone* _armatureParentBone = nullptr;
    BaseData* _worldInfo = nullptr;
    tessel::Node* _displayRenderNode = nullptr;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayRenderNodeType = 3;
    int _shownDisplayIndex = -1;
    bool _displayForced = false;
    float _dataVersion = 0.0f;
    tessel::BlendFunc _blendFunc = tessel::BlendFunc::PREMULTIPLIED_ALPHA;
    bool _boneTransformDirty = true;
    tessel::Mat4 _worldTransform;
    // Retained.
    std::vector<Bone*> _childBones;
    DisplayManager* _displayManager = nullptr;

    Armature* _childArmature = nullptr;
    bool _ignoreMovementBoneData = false;
    bool _blendDirty = false;
};

}  // namespace studio

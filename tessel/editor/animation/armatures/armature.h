#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "tessel/core/map.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/armatures/armature_tree_count.h"
#include "tessel/editor/animation/armatures/bone.h"
#include "tessel/math/blend_func.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace studio {

class ArmatureAnimation;
class ArmatureData;

// The scene node of one skeletal armature: one Bone per bone of its
// ArmatureData (looked up by name in the ArmatureDataManager), the movement
// player, and the drawing of the bones' displays in bone z order. An armature
// can be the display of another armature's bone (nested).
class Armature : public tessel::Node, public tessel::BlendProtocol {
public:
    // Deepest nesting of armatures shown as displays of other armatures.
    static constexpr int kMaxNestingDepth = 16;
    // Most armatures alive at once as nested displays under one top
    // armature: with a bounded depth alone, a few displays per level naming
    // the armature again still multiply into millions of armatures.
    static constexpr int kMaxNestedArmatures = 256;
    // Most bones of those nested armatures together: a few nested armatures
    // of a large armature would otherwise multiply its bones hundredfold.
    static constexpr int kMaxNestedBones = 1024;
    // Longest chain of parent bones accepted: a bone deeper down is made a
    // top bone (bones update their children in turn, down the chain).
    static constexpr int kMaxBoneDepth = 1000;
    // Most bones one armature makes: every bone costs a step each frame.
    static constexpr size_t kMaxBones = 4096;
    // Most displays made from records under one top armature, nested ones
    // included: each costs a node, and a file within the record limits can
    // ask for 4,096 bones of 32 each (185 MiB). Real files make hundreds.
    static constexpr int kMaxDisplays = 16384;

    // "new_armature" with empty records.
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);
    ~Armature() override;

    bool init() override;
    // Rebuilds the armature from the records registered under `name`; an
    // empty name registers empty records under "new_armature".
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // Adds a bone under the parent of that name (a top bone without one).
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    // Moves the bone under another parent; an empty name takes it out of
    // the tree. A bone cannot become its own descendant.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const tessel::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const tessel::Vector<Bone*>& getTopBoneList() const { return _topBoneList; }

    void setAnchorPoint(const tessel::Vec2& point) override;
    const tessel::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void draw(tessel::Renderer* renderer, const tessel::Mat4& transform, uint32_t flags) override;
    void visit(tessel::Renderer* renderer, const tessel::Mat4& parentTransform, uint32_t parentFlags) override;
    using tessel::Node::draw;
    using tessel::Node::visit;
    tessel::Rect getBoundingBox() const override;
    void update(float dt) override;
    const tessel::Mat4& getNodeToParentTransform() const override;

    void setBlendFunc(const tessel::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const tessel::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual void updateOffsetPoint();
    virtual const tessel::Vec2& getOffsetPoints() const { return _offsetPoint; }

    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    // Draws every collider body's corners as a closed polygon.
    virtual void drawContour();

    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(tessel::Ref* batchNode) { _batchNode = batchNode; }
    virtual tessel::Ref* getBatchNode() const { return _batchNode; }

    // How many armatures this one is nested in (0 for a top armature).
    int getNestingDepth() const;
    // How many nested armatures, and how many bones of theirs, live under
    // this one's top armature.
    int getNestedArmatureCount() const { return _nested ? _nested->armatures : 0; }
    int getNestedBoneCount() const { return _nested ? _nested->bones : 0; }
    // Whether an armature of the records registered under `name` may still
    // be nested under this one's top armature.
    bool canNestArmature(const std::string& name) const;
    // Counts one more display for this armature's tree and returns the
    // count, which the display holds and gives the unit back to when it
    // goes; null, with one log line per tree, once the tree has
    // kMaxDisplays.
    std::shared_ptr<ArmatureTreeCount> takeDisplay();
    int getTreeDisplayCount() const { return _nested ? _nested->displays : 0; }

    Armature();

protected:
    // Cache hints: everything a step, or a drawing, goes through.
    void prefetchBonesForStep() const;
    void prefetchBonesForDraw() const;

    // How many parents each bone made so far has above it.
    using BoneDepths = std::unordered_map<const Bone*, int>;
    // Makes the bone of that name, after its parents; null when there is no
    // such record or the armature has no room left for it.
    Bone* createBone(const std::string& boneName, BoneDepths& depths);
    void clearBones();

    ArmatureData* _armatureData = nullptr;
    tessel::Ref* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    // Shared by a top armature and every armature nested under it, each
    // nested one counting itself and its bones while it lives.
    std::shared_ptr<ArmatureTreeCount> _nested;
    bool _countedAsNested = false;
    int _countedBones = 0;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    tessel::Map<std::string, Bone*> _boneDic;
    tessel::Vector<Bone*> _topBoneList;
    tessel::BlendFunc _blendFunc = tessel::BlendFunc::PREMULTIPLIED_ALPHA;
    tessel::Vec2 _offsetPoint;
    tessel::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

}  // namespace studio

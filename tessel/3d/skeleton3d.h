#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/math/mat4.h"
#include "tessel/math/quaternion.h"
#include "tessel/math/vec3.h"

namespace tessel {

class NodeData;

// One running animation's contribution to a bone in the current frame.
struct BoneBlendState {
    Vec3 localTranslate{0.0f, 0.0f, 0.0f};
    Quaternion localRot;
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    float weight = 1.0f;
    void* tag = nullptr;  // the contributing animation
};

// A bone: its pose from the model, the values animations give it during a
// frame (blended by weight into its local matrix) and its world matrix in the
// sprite's model space.
class Bone3D : public Ref {
public:
    static Bone3D* create(const std::string& id);
    ~Bone3D() override;

    const std::string& getName() const { return _name; }
    void setInverseBindPose(const Mat4& m) { _invBindPose = m; }
    const Mat4& getInverseBindPose() const { return _invBindPose; }
    void setOriPose(const Mat4& m) { _oriPose = m; }
    const Mat4& getOriPose() const { return _oriPose; }
    const Mat4& getLocalMat() const { return _local; }

    // The bone and its descendants back to the model pose.
    void resetPose();
    void setWorldMatDirty(bool dirty = true);
    // The world matrices of the bone and its descendants, parents first.
    void updateWorldMat();
    const Mat4& getWorldMat();

    // Components given as null keep the blend state's values (defaults for
    // a new state).
    void setAnimationValue(const float* translation, const float* rotation, const float* scale, void* tag,
                           float weight = 1.0f);
    const std::vector<BoneBlendState>& getBlendStates() const { return _blendStates; }

    Bone3D* getParentBone() const { return _parent; }
    const Vector<Bone3D*>& getChildBones() const { return _children; }
    // Appends and retains the bone unless it is a child already; the bone
    // takes this one as its parent.
    void addChildBone(Bone3D* bone);
    void removeAllChildBone();

protected:
    friend class Skeleton3D;  // hangs freshly made bones on their parents

    explicit Bone3D(const std::string& id) : _name(id) {}
    void updateLocalMat();

    std::string _name;
    Mat4 _invBindPose;
    Mat4 _oriPose;
    Bone3D* _parent = nullptr;  // not retained
    Vector<Bone3D*> _children;
    bool _worldDirty = true;
    Mat4 _world;
    Mat4 _local;
    std::vector<BoneBlendState> _blendStates;
};

// The bones of one sprite, built from the skeleton roots of a model.
class Skeleton3D : public Ref {
public:
    static Skeleton3D* create(const std::vector<std::unique_ptr<NodeData>>& skeletonRoots);
    ~Skeleton3D() override;

    // Every bone, each after all of its descendants.
    const Vector<Bone3D*>& getBones() const { return _bones; }
    size_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(size_t index) const;
    // The first bone of that name in getBones order, or null.
    Bone3D* getBoneByName(const std::string& name) const;
    int getBoneIndex(const Bone3D* bone) const;
    size_t getRootCount() const { return _rootBones.size(); }
    Bone3D* getRootBone(size_t index) const;

    // Marks every bone dirty and recomputes local and world matrices, roots
    // first. Called once per draw of the sprite.
    void updateBoneMatrix();

protected:
    Skeleton3D() = default;
    Bone3D* createBone3D(const NodeData& node, int depth);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
    // Each name's first bone in _bones order and each bone's position, so
    // that skins and animations of many bones bind in linear time.
    std::unordered_map<std::string, Bone3D*> _boneByName;
    std::unordered_map<const Bone3D*, int> _indexOfBone;
};

}  // namespace tessel

/*
 * Builds a sprite's bone tree from model node data and computes each bone's local and world
 * matrices from the values animations set during a frame. Animations call setAnimationValue, keyed
 * by a tag, to queue weighted translation, rotation and scale per bone. When a world matrix is
 * next computed, the queued states are blended into the local matrix and then dropped. World
 * matrices are lazy: marking a bone dirty marks its descendants, and getWorldMat recomputes from
 * the parent downward. Skeleton3D lists every bone in post-order and indexes them by name and by
 * position.
 */
#include "tessel/3d/skeleton3d.h"

#include <new>

#include "tessel/3d/bundle3d.h"
#include "tessel/3d/bundle3d_data.h"
#include "tessel/core/log.h"

namespace tessel {

Bone3D* Bone3D::create(const std::string& id) {
    auto* bone = new (std::nothrow) Bone3D(id);
    if (bone) bone->autorelease();
    return bone;
}

Bone3D::~Bone3D() { removeAllChildBone(); }

// Only the local matrix is set; world matrices keep their old values until the bone is next marked
// dirty.
void Bone3D::resetPose() {
    _local = _oriPose;
    for (Bone3D* child : _children) child->resetPose();
}

void Bone3D::setWorldMatDirty(bool dirty) {
    _worldDirty = dirty;
    for (Bone3D* child : _children) child->setWorldMatDirty(dirty);
}

// getWorldMat runs on each bone before its children, so each child finds its parent already clean.
void Bone3D::updateWorldMat() {
    getWorldMat();
    for (Bone3D* child : _children) child->updateWorldMat();
}

// A dirty parent is computed first through the recursive call, so asking any single bone still
// gives a correct chain.
const Mat4& Bone3D::getWorldMat() {
    if (_worldDirty) {
        updateLocalMat();
        if (_parent) {
            Mat4::multiply(_parent->getWorldMat(), _local, &_world);
        } else {
            _world = _local;
        }
        _worldDirty = false;
    }
    return _world;
}

// One state per tag: a second call with the same tag before the next blend overwrites that
// animation's values instead of adding a state.
void Bone3D::setAnimationValue(const float* translation, const float* rotation, const float* scale, void* tag,
                               float weight) {
    BoneBlendState* state = nullptr;
    for (BoneBlendState& s : _blendStates) {
        if (s.tag == tag) {
            state = &s;
            break;
        }
    }
    if (!state) {
        _blendStates.emplace_back();
        state = &_blendStates.back();
        state->tag = tag;
    }
    if (translation) state->localTranslate.set(translation[0], translation[1], translation[2]);
    if (rotation) state->localRot.set(rotation[0], rotation[1], rotation[2], rotation[3]);
    if (scale) state->localScale.set(scale[0], scale[1], scale[2]);
    state->weight = weight;
}

void Bone3D::updateLocalMat() {
    if (_blendStates.empty()) return;  // keeps the last pose

    float total = 0.0f;
    for (const BoneBlendState& s : _blendStates) total += s.weight;
    Vec3 translate(0.0f, 0.0f, 0.0f);
    Vec3 scale(0.0f, 0.0f, 0.0f);
    Quaternion rotate(0.0f, 0.0f, 0.0f, 0.0f);
    if (total != 0.0f) {
        // A single state is taken as it is, whatever its nonzero weight.
        if (_blendStates.size() == 1) {
            const BoneBlendState& s = _blendStates[0];
            translate = s.localTranslate;
            rotate = s.localRot;
            scale = s.localScale;
        } else {
            for (const BoneBlendState& s : _blendStates) {
                // Weights are normalised by their sum: weights 1 and 3 contribute a quarter and
                // three quarters.
                const float w = s.weight / total;
                translate += s.localTranslate * w;
                scale.x += s.localScale.x * w;
                scale.y += s.localScale.y * w;
                scale.z += s.localScale.z * w;
                // q and -q are one rotation: a state pointing away from the
                // sum so far is flipped before it is added.
                float rw = w;
                const Quaternion& q = s.localRot;
                // The zero check lets the first state be added without a flip.
                if (!rotate.isZero() && q.x * rotate.x + q.y * rotate.y + q.z * rotate.z + q.w * rotate.w < 0.0f) {
                    rw = -w;
                }
                rotate.set(rotate.x + q.x * rw, rotate.y + q.y * rw, rotate.z + q.z * rw, rotate.w + q.w * rw);
            }
            // A weighted sum of quaternions is not unit length in general, so it is normalised
            // before it becomes a rotation.
            rotate.normalize();
        }
    }
    // Built as translate, then rotate, then scale, so scale acts on a vertex first and translation
    // last.
    Mat4::createTranslation(translate, &_local);
    _local.rotate(rotate);
    _local.scale(scale);
    // Cleared so each frame's values count once. With no new states, the next call keeps this
    // matrix.
    _blendStates.clear();
}

void Bone3D::addChildBone(Bone3D* bone) {
    // A null bone and a bone already in the list are both ignored.
    if (!bone || _children.contains(bone)) return;
    _children.pushBack(bone);
    bone->_parent = this;
}

void Bone3D::removeAllChildBone() {
    // Children drop their link to this bone before the list lets them go, so none points at a bone
    // that may be gone.
    for (Bone3D* child : _children) child->_parent = nullptr;
    _children.clear();
}

Skeleton3D* Skeleton3D::create(const std::vector<std::unique_ptr<NodeData>>& skeletonRoots) {
    auto* skeleton = new (std::nothrow) Skeleton3D();
    if (!skeleton) return nullptr;
    for (const auto& root : skeletonRoots) {
        if (!root) continue;
        // Roots are built one after another, so _bones lists each root's whole subtree before the
        // next root's.
        Bone3D* bone = skeleton->createBone3D(*root, 0);
        // Puts every bone of the tree in its model pose before any animation runs.
        bone->resetPose();
        skeleton->_rootBones.pushBack(bone);
    }
    // Bones are never added later: the indices are built once.
    skeleton->_boneByName.reserve(skeleton->_bones.size());
    skeleton->_indexOfBone.reserve(skeleton->_bones.size());
    for (size_t i = 0; i < skeleton->_bones.size(); ++i) {
        Bone3D* bone = skeleton->_bones.at(i);
        // emplace keeps the first bone of a name, so a later bone with the same name is reached
        // only by index.
        skeleton->_boneByName.emplace(bone->getName(), bone);
        skeleton->_indexOfBone.emplace(bone, static_cast<int>(i));
    }
    skeleton->autorelease();
    return skeleton;
}

Skeleton3D::~Skeleton3D() {
    // Break the parent links so no bone outlives a parent it points to.
    for (Bone3D* bone : _bones) bone->removeAllChildBone();
}

// Post-order: children are built and appended before this bone, so each bone's index in _bones is
// greater than that of any of its descendants.
Bone3D* Skeleton3D::createBone3D(const NodeData& node, int depth) {
    Bone3D* bone = Bone3D::create(node.id);
    // The loaders never build deeper trees; hand-made ones stop here too.
    if (depth < Bundle3D::kMaxNodeDepth) {
        for (const auto& child : node.children) {
            if (!child) continue;
            // A bone just made is no one's child yet: no search of the
            // siblings, which a bone of many thousand children would make
            // quadratic.
            Bone3D* made = createBone3D(*child, depth + 1);
            bone->_children.pushBack(made);
            made->_parent = bone;
        }
    } else if (!node.children.empty()) {
        // Logged once for each node at the limit that has children. Those children and their
        // subtrees are not built.
        log("Skeleton3D: bones nested deeper than %d are left out", Bundle3D::kMaxNodeDepth);
    }
    _bones.pushBack(bone);
    // The model pose is only stored here; resetPose copies it into the local matrix.
    bone->setOriPose(node.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByIndex(size_t index) const { return index < _bones.size() ? _bones.at(index) : nullptr; }

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const {
    const auto it = _boneByName.find(name);
    return it == _boneByName.end() ? nullptr : it->second;
}

int Skeleton3D::getBoneIndex(const Bone3D* bone) const {
    const auto it = _indexOfBone.find(bone);
    return it == _indexOfBone.end() ? -1 : it->second;
}

Bone3D* Skeleton3D::getRootBone(size_t index) const {
    return index < _rootBones.size() ? _rootBones.at(index) : nullptr;
}

// Dirty flags are set on the whole tree before the recompute, so every bone consumes this frame's
// blend states.
void Skeleton3D::updateBoneMatrix() {
    for (Bone3D* root : _rootBones) {
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

}  // namespace tessel

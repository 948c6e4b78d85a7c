/*
 * Builds a skin from a skeleton plus the model's bone names and inverse bind poses, then turns the
 * bones' current world matrices into the row palette the skinning programs read. create fills
 * three parallel structures per slot: the retained bone or null, its pose, and a map from each
 * bone to its first slot. Every lookup by bone goes through that map. getMatrixPalette reads the
 * world matrices as they stand, so the sprite's draw updates the skeleton before it asks for the
 * palette.
 */
#include "tessel/3d/mesh_skin.h"

#include <algorithm>
#include <new>

#include "tessel/3d/skeleton3d.h"
#include "tessel/core/log.h"

namespace tessel {

// A missing name keeps its slot with a null bone. A pose list shorter than the names gives a
// default Mat4 for the rest: three names and two poses leave slot 2 with Mat4(). The retain taken
// on each bone found is given back in removeAllBones.
MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPoses) {
    auto* skin = new (std::nothrow) MeshSkin();
    if (!skin) return nullptr;
    skin->_skeleton = skeleton;
    safeRetain(skeleton);
    skin->_skinBones.reserve(boneNames.size());
    skin->_invBindPoses.reserve(boneNames.size());
    size_t missing = 0;
    const std::string* firstMissing = nullptr;
    for (size_t i = 0; i < boneNames.size(); ++i) {
        Bone3D* bone = skeleton ? skeleton->getBoneByName(boneNames[i]) : nullptr;
        if (bone) {
            bone->retain();
            // emplace leaves an existing entry in place, so a bone named twice answers with its
            // first slot.
            skin->_slotOfBone.emplace(bone, static_cast<int>(i));
        } else if (missing++ == 0) {
            firstMissing = &boneNames[i];
        }
        skin->_skinBones.push_back(bone);
        skin->_invBindPoses.push_back(i < invBindPoses.size() ? invBindPoses[i] : Mat4());
    }
    // Reported once for the whole skin, naming only the first missing bone.
    if (missing > 0) {
        log("MeshSkin: %zu of %zu skin bones are not in the skeleton (first \"%s\"); their vertices stay in place",
            missing, boneNames.size(), firstMissing->c_str());
    }
    skin->autorelease();
    return skin;
}

MeshSkin::~MeshSkin() {
    removeAllBones();
    safeRelease(_skeleton);
}

Bone3D* MeshSkin::getBoneByIndex(size_t index) const {
    return index < _skinBones.size() ? _skinBones[index] : nullptr;
}

int MeshSkin::getBoneIndex(const Bone3D* bone) const {
    const auto it = _slotOfBone.find(bone);
    return it == _slotOfBone.end() ? -1 : it->second;
}

// The result is returned by reference, so a bone outside the skin needs a static identity that
// outlives the call.
const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) const {
    static const Mat4 identity;
    const int index = getBoneIndex(bone);
    return index >= 0 ? _invBindPoses[index] : identity;
}

Bone3D* MeshSkin::getRootBone() const {
    const auto first = std::find_if(_skinBones.begin(), _skinBones.end(), [](Bone3D* b) { return b != nullptr; });
    if (first == _skinBones.end()) return nullptr;
    Bone3D* root = *first;
    while (root->getParentBone() && getBoneIndex(root->getParentBone()) >= 0) root = root->getParentBone();
    return root;
}

const Vec4* MeshSkin::getMatrixPalette() {
    // Sized once; the palette keeps its size from then on.
    if (_matrixPalette.empty()) _matrixPalette.assign(_skinBones.size() * 3, Vec4(0, 0, 0, 0));
    // The min keeps the loop inside both the bone list and the palette. After removeAllBones both
    // are empty, so the loop writes nothing.
    const size_t count = std::min(_skinBones.size(), _matrixPalette.size() / 3);
    Mat4 m;
    for (size_t i = 0; i < count; ++i) {
        if (Bone3D* bone = _skinBones[i]) {
            Mat4::multiply(bone->getWorldMat(), _invBindPoses[i], &m);
        } else {
            m.setIdentity();
        }
        // Each Vec4 is one row of the matrix stored by columns: row 0 takes elements 0, 4, 8 and
        // 12, and so on. The bottom row is not sent.
        const float* e = m.m;
        _matrixPalette[3 * i].set(e[0], e[4], e[8], e[12]);
        _matrixPalette[3 * i + 1].set(e[1], e[5], e[9], e[13]);
        _matrixPalette[3 * i + 2].set(e[2], e[6], e[10], e[14]);
    }
    return _matrixPalette.data();
}

// The list is swapped out first, so every structure is already empty before any bone is released.
void MeshSkin::removeAllBones() {
    std::vector<Bone3D*> bones;
    bones.swap(_skinBones);
    _slotOfBone.clear();
    _invBindPoses.clear();
    _matrixPalette.clear();
    for (Bone3D* bone : bones) safeRelease(bone);
}

}  // namespace tessel

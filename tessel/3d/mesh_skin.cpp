#include "tessel/3d/mesh_skin.h"

#include <algorithm>
#include <new>

#include "tessel/3d/skeleton3d.h"

namespace tessel {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPoses) {
    auto* skin = new (std::nothrow) MeshSkin();
    if (!skin) return nullptr;
    skin->_skeleton = skeleton;
    safeRetain(skeleton);
    for (size_t i = 0; i < boneNames.size(); ++i) {
        Bone3D* bone = skeleton ? skeleton->getBoneByName(boneNames[i]) : nullptr;
        if (!bone) continue;
        skin->_skinBones.pushBack(bone);
        skin->_invBindPoses.push_back(i < invBindPoses.size() ? invBindPoses[i] : Mat4());
    }
    skin->autorelease();
    return skin;
}

MeshSkin::~MeshSkin() {
    removeAllBones();
    safeRelease(_skeleton);
}

Bone3D* MeshSkin::getBoneByIndex(size_t index) const {
    return index < _skinBones.size() ? _skinBones.at(index) : nullptr;
}

int MeshSkin::getBoneIndex(const Bone3D* bone) const {
    for (size_t i = 0; i < _skinBones.size(); ++i) {
        if (_skinBones.at(i) == bone) return static_cast<int>(i);
    }
    return -1;
}

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) const {
    static const Mat4 identity;
    const int index = getBoneIndex(bone);
    return index >= 0 ? _invBindPoses[index] : identity;
}

const Vec4* MeshSkin::getMatrixPalette() {
    // Sized once; the palette keeps its size from then on.
    if (_matrixPalette.empty()) _matrixPalette.assign(_skinBones.size() * 3, Vec4(0, 0, 0, 0));
    const size_t count = std::min(_skinBones.size(), _matrixPalette.size() / 3);
    Mat4 m;
    for (size_t i = 0; i < count; ++i) {
        Mat4::multiply(_skinBones.at(i)->getWorldMat(), _invBindPoses[i], &m);
        const float* e = m.m;
        _matrixPalette[3 * i].set(e[0], e[4], e[8], e[12]);
        _matrixPalette[3 * i + 1].set(e[1], e[5], e[9], e[13]);
        _matrixPalette[3 * i + 2].set(e[2], e[6], e[10], e[14]);
    }
    return _matrixPalette.data();
}

void MeshSkin::removeAllBones() {
    _skinBones.clear();
    _invBindPoses.clear();
    _matrixPalette.clear();
}

}  // namespace tessel

#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tessel/3d/skeleton3d.h"
#include "tessel/core/ref.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec4.h"

namespace tessel {

// Binds a mesh to bones of a skeleton and produces the palette the skinning
// programs read: three rows of bone world x inverse bind pose per bone.
// The vertices' blend indices are slots of the skin's bone list, so every
// name keeps its slot: one the skeleton lacks holds no bone and gives the
// identity, leaving its vertices where the model put them.
class MeshSkin : public Ref {
public:
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPoses);
    ~MeshSkin() override;

    // Slots, including those of missing bones.
    size_t getBoneCount() const { return _skinBones.size(); }
    // Null for a slot whose bone the skeleton lacks.
    Bone3D* getBoneByIndex(size_t index) const;
    // The first slot of the bone, or -1.
    int getBoneIndex(const Bone3D* bone) const;
    // The pose of the bone, or the identity for a bone not in the skin.
    const Mat4& getInvBindPose(const Bone3D* bone) const;
    // From the first bone present, up while the parent is in the skin; null
    // when no bone is present.
    Bone3D* getRootBone() const;
    // Refreshed on every call.
    const Vec4* getMatrixPalette();
    int getMatrixPaletteSize() const { return static_cast<int>(_skinBones.size() * 3); }
    void removeAllBones();

protected:
    MeshSkin() = default;

    std::vector<Bone3D*> _skinBones;  // retained; null where the skeleton lacks the bone
    std::vector<Mat4> _invBindPoses;  // one per slot
    std::unordered_map<const Bone3D*, int> _slotOfBone;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _matrixPalette;
};

}  // namespace tessel

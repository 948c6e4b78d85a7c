#pragma once

#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/3d/skeleton3d.h"
#include "tessel/core/vector.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec4.h"

namespace tessel {


// Binds a mesh to bones of a skeleton and produces the palette the skinning
// programs read: three rows of bone world x inverse bind pose per bone.
class MeshSkin : public Ref {
public:
    // Names the skeleton does not have are left out together with their
    // poses, so bones and poses stay paired.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPoses);
    ~MeshSkin() override;

    size_t getBoneCount() const { return _skinBones.size(); }
    Bone3D* getBoneByIndex(size_t index) const;
    int getBoneIndex(const Bone3D* bone) const;
    // The pose of the bone, or the identity for a bone not in the skin.
    const Mat4& getInvBindPose(const Bone3D* bone) const;
    // Refreshed on every call.
    const Vec4* getMatrixPalette();
    int getMatrixPaletteSize() const { return static_cast<int>(_skinBones.size() * 3); }
    void removeAllBones();

protected:
    MeshSkin() = default;

    Vector<Bone3D*> _skinBones;
    std::vector<Mat4> _invBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _matrixPalette;
};

}  // namespace tessel

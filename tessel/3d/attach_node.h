#pragma once

#include "tessel/math/mat4.h"
#include "tessel/scene/node.h"

namespace tessel {

class Bone3D;

// A node riding on a bone: its transform is taken relative to the bone's
// world matrix, and its subtree is re-transformed every frame.
class AttachNode : public Node {
public:
    static AttachNode* create(Bone3D* attachBone);

    Bone3D* getAttachBone() const { return _attachBone; }

    const Mat4& getNodeToParentTransform() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    AttachNode() = default;

    Bone3D* _attachBone = nullptr;  // not retained: the skeleton keeps it
    mutable Mat4 _transformToParent;
};

}  // namespace tessel

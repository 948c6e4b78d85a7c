/*
 * Places a node on a skeleton bone: its parent transform is the bone's world matrix times the
 * node's own, rebuilt on each query, and each visit forces the dirty flags so the subtree follows
 * the bone every frame.
 */
#include "tessel/3d/attach_node.h"

#include <new>

#include "tessel/3d/skeleton3d.h"

namespace tessel {

AttachNode* AttachNode::create(Bone3D* attachBone) {
    auto* node = new (std::nothrow) AttachNode();
    if (!node) return nullptr;
    node->_attachBone = attachBone;
    node->autorelease();
    return node;
}

const Mat4& AttachNode::getNodeToParentTransform() const {
    const Mat4& own = Node::getNodeToParentTransform();
    if (_attachBone) {
        Mat4::multiply(_attachBone->getWorldMat(), own, &_transformToParent);
    } else {
        _transformToParent = own;
    }
    return _transformToParent;
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t /*parentFlags*/) {
    // The bone moves without telling the node: transform every frame.
    Node::visit(renderer, parentTransform, FLAGS_DIRTY_MASK);
}

}  // namespace tessel

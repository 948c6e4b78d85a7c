/*
 * Deep copies of abstract nodes. Each node type's clone copies its own fields, copyBaseInto copies
 * the fields every node has, and cloneList clones each node of a child list and points it at the
 * new owner.
 */
#include "tessel/particle3d/script/script_nodes.h"

namespace tessel {

namespace {

void cloneList(const PSAbstractNodeList& from, PSAbstractNodeList& to, PSAbstractNode* newParent) {
    to.reserve(from.size());
    for (const auto& node : from) {
        std::unique_ptr<PSAbstractNode> copy = node->clone();
        // Overrides the parent copyBaseInto gave, so only the root of a clone keeps the original's
        // parent.
        copy->parent = newParent;
        to.push_back(std::move(copy));
    }
}

}  // namespace

void PSAbstractNode::copyBaseInto(PSAbstractNode& copy) const {
    copy.file = file;
    copy.line = line;
    copy.parent = parent;
}

std::unique_ptr<PSAbstractNode> PSAtomAbstractNode::clone() const {
    auto copy = std::make_unique<PSAtomAbstractNode>();
    copyBaseInto(*copy);
    copy->value = value;
    return copy;
}

std::unique_ptr<PSAbstractNode> PSPropertyAbstractNode::clone() const {
    auto copy = std::make_unique<PSPropertyAbstractNode>();
    copyBaseInto(*copy);
    copy->name = name;
    cloneList(values, copy->values, copy.get());
    return copy;
}

std::unique_ptr<PSAbstractNode> PSObjectAbstractNode::clone() const {
    auto copy = std::make_unique<PSObjectAbstractNode>();
    copyBaseInto(*copy);
    copy->name = name;
    copy->className = className;
    // context is copied only for objects, as the same pointer; atom and property copies keep it
    // null.
    copy->context = context;
    copy->abstract = abstract;
    cloneList(values, copy->values, copy.get());
    cloneList(children, copy->children, copy.get());
    return copy;
}

}  // namespace tessel

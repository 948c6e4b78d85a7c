// Finding the named nodes of a screen's tree and setting what they show.
// Every lookup tolerates a missing parent or child (null), since a scene
// file that lacks a node must leave the screen usable.
#pragma once

#include <string>

#include "tessel/scene/node.h"

// The named child of `parent` as a T; null when either is missing or the
// child is of another kind.
template <class T>
T* childAs(tessel::Node* parent, const std::string& name) {
    if (!parent) return nullptr;
    return dynamic_cast<T*>(parent->getChildByName(name));
}

// The text of a label node (a label, a label atlas, a text widget); other
// nodes and null are left alone.
void setNodeText(tessel::Node* node, const std::string& text);
// The text a label node shows; empty for other nodes.
std::string getNodeText(tessel::Node* node);
// A sprite node shows the named frame of the sprite-frame cache.
void setNodeFrame(tessel::Node* node, const std::string& frameName);
// Moves a node by an offset in its parent's coordinates.
void moveNodeBy(tessel::Node* node, float dx, float dy);

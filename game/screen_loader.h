// Screens and dialogs are trees of named nodes read from scene files. They
// ask for them here, so the scene-file loader can be installed at start-up
// and tests can hand in trees they build themselves.
#pragma once

#include <functional>
#include <string>

namespace tessel {
class Node;
}

namespace ScreenLoader {
// Builds the tree of one scene file ("TiledLayer.csb"...); null when it cannot.
using Builder = std::function<tessel::Node*(const std::string& fileName)>;

// Replaces the builder; an empty one restores the default, the scene-file
// loader.
void setBuilder(const Builder& builder);

// The file's tree, autoreleased. When it cannot be built the screen still
// gets an empty node (and the log a line), so it stays usable without the
// widgets it would have found by name.
tessel::Node* load(const std::string& fileName);
}  // namespace ScreenLoader

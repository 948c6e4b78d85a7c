#pragma once

#include <string>
#include <vector>

namespace tessel {
class Node;
}

namespace studio {

struct CsbResource;

// A reader never fails on a missing resource: the node is still built and
// shows a label made by "%s missed" from the missing file's path.
void addMissingResourceLabel(tessel::Node* node, const std::string& errorPath);
// Adds a label with the given text (the readers' notes on broken content).
void addReaderLabel(tessel::Node* node, const std::string& text);
// The text of the reader's label on `node`, or "" when it has none.
std::string getMissingResourceText(const tessel::Node* node);
// The texts of all the reader's labels on `node`, in child order.
std::vector<std::string> getMissingResourceTexts(const tessel::Node* node);

// Why a sprite-frame resource could not be shown, after the frame was not
// found in the cache: the sheet's texture file when the sheet exists but its
// texture does not, "" when both exist, the sheet's name when it is missing.
std::string spriteFrameErrorPath(const std::string& plistFile);

}  // namespace studio

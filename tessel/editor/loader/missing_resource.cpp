/*
 * Marks nodes whose resources could not be loaded by adding a label of a private Label subclass as
 * a child, and reads those marks back. The getters match children by that private class through
 * dynamic_cast, so titles and other labels a widget owns are never mistaken for marks.
 * spriteFrameErrorPath separately inspects a sprite sheet's plist to name the file to blame when a
 * frame is missing.
 */
#include "tessel/editor/loader/missing_resource.h"

#include <cstdio>

#include "tessel/content/label.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/value.h"
#include "tessel/scene/node.h"

namespace studio {

namespace {

// The label a reader adds for a missing resource: a plain system-font label
// showing the text, of its own class so that the reader's labels are told
// apart from the titles and texts of the widgets themselves.
class MissingResourceLabel : public tessel::Label {
public:
    static MissingResourceLabel* create(const std::string& text) {
        // Returns null on allocation failure rather than throwing.
        auto* label = new (std::nothrow) MissingResourceLabel();
        if (!label) return nullptr;
        label->autorelease();
        label->setString(text);
        return label;
    }
};

}  // namespace

void addReaderLabel(tessel::Node* node, const std::string& text) {
    // A null node, or a label that failed to create, is ignored silently.
    if (!node) return;
    if (auto* label = MissingResourceLabel::create(text)) node->addChild(label);
}

void addMissingResourceLabel(tessel::Node* node, const std::string& errorPath) {
    // For example, "ui/bg.png" yields the label "ui/bg.png missed".
    addReaderLabel(node, errorPath + " missed");
}

std::string getMissingResourceText(const tessel::Node* node) {
    if (!node) return "";
    // Only the first mark in child order is returned.
    for (tessel::Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<MissingResourceLabel*>(child)) return label->getString();
    }
    return "";
}

std::vector<std::string> getMissingResourceTexts(const tessel::Node* node) {
    std::vector<std::string> texts;
    if (!node) return texts;
    for (tessel::Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<MissingResourceLabel*>(child)) texts.push_back(label->getString());
    }
    return texts;
}

std::string spriteFrameErrorPath(const std::string& plistFile) {
    tessel::FileUtils* files = tessel::FileUtils::getInstance();
    // A sheet that does not exist, or a missing FileUtils instance, makes the sheet itself the
    // file to blame.
    if (!files || !files->isFileExist(plistFile)) return plistFile;
    const tessel::ValueMap sheet = files->getValueMapFromFile(plistFile);
    auto metadata = sheet.find("metadata");
    // A sheet without a metadata map yields "", the same as a sheet whose texture exists.
    if (metadata == sheet.end() || metadata->second.getType() != tessel::Value::Type::MAP) return "";
    const tessel::ValueMap& meta = metadata->second.asValueMap();
    auto texture = meta.find("textureFileName");
    const std::string textureFile = texture == meta.end() ? std::string() : texture->second.asString();
    return files->isFileExist(textureFile) ? std::string() : textureFile;
}

}  // namespace studio

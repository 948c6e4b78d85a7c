#include "node_lookup.h"

#include "tessel/scene/label_protocol.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/text_atlas.h"

// The screens' numbers are character-map texts of the widget kit when they
// come from scene files, and plain label atlases when built in code.
void setNodeText(tessel::Node* node, const std::string& text) {
    if (auto* atlas = dynamic_cast<tessel::ui::TextAtlas*>(node)) atlas->setString(text);
    else if (auto* label = dynamic_cast<tessel::LabelProtocol*>(node)) label->setString(text);
}

std::string getNodeText(tessel::Node* node) {
    if (auto* atlas = dynamic_cast<tessel::ui::TextAtlas*>(node)) return atlas->getString();
    if (auto* label = dynamic_cast<tessel::LabelProtocol*>(node)) return label->getString();
    return std::string();
}

void setNodeFrame(tessel::Node* node, const std::string& frameName) {
    if (auto* sprite = dynamic_cast<tessel::Sprite*>(node)) sprite->setFrameByName(frameName);
}

void moveNodeBy(tessel::Node* node, float dx, float dy) {
    if (!node) return;
    const tessel::Vec2& p = node->getPosition();
    node->setPosition(p.x + dx, p.y + dy);
}

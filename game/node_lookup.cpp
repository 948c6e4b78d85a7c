/*
 * Helpers that find, fill and move nodes by their dynamic type, each doing nothing when the node
 * is null or of an unexpected kind.
 */
#include "node_lookup.h"

#include "tessel/scene/label_protocol.h"
#include "tessel/scene/sprite.h"
#include "tessel/ui/text.h"
#include "tessel/ui/text_atlas.h"
#include "tessel/ui/text_bm_font.h"

namespace {

// Scene files give the screens' numbers and words as text widgets; trees
// built in code may use plain labels.
template <class Text>
bool setTextOf(tessel::Node* node, const std::string& text) {
    auto* widget = dynamic_cast<Text*>(node);
    if (widget) widget->setString(text);
    return widget != nullptr;
}

template <class Text>
bool getTextOf(tessel::Node* node, std::string& text) {
    auto* widget = dynamic_cast<Text*>(node);
    if (widget) text = widget->getString();
    return widget != nullptr;
}

}  // namespace

void setNodeText(tessel::Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<tessel::LabelProtocol*>(node)) {
        label->setString(text);
        return;
    }
    // The widget types are tried in this order, and || stops at the first one that matches; a node
    // matching none of them is left unchanged.
    setTextOf<tessel::ui::TextAtlas>(node, text) || setTextOf<tessel::ui::Text>(node, text) ||
        setTextOf<tessel::ui::TextBMFont>(node, text);
}

std::string getNodeText(tessel::Node* node) {
    if (auto* label = dynamic_cast<tessel::LabelProtocol*>(node)) return label->getString();
    std::string text;
    // Same order as setNodeText; when no type matches, text stays empty and that empty string is
    // returned.
    getTextOf<tessel::ui::TextAtlas>(node, text) || getTextOf<tessel::ui::Text>(node, text) ||
        getTextOf<tessel::ui::TextBMFont>(node, text);
    return text;
}

void setNodeFrame(tessel::Node* node, const std::string& frameName) {
    if (auto* sprite = dynamic_cast<tessel::Sprite*>(node)) sprite->setFrameByName(frameName);
}

void moveNodeBy(tessel::Node* node, float dx, float dy) {
    if (!node) return;
    // p refers to the current position and is read before setPosition replaces it; for example,
    // (10, 20) moved by (-100, 0) becomes (-90, 20).
    const tessel::Vec2& p = node->getPosition();
    node->setPosition(p.x + dx, p.y + dy);
}

#include "tessel/ui/widget_helpers.h"

#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

Widget* findWidgetByActionTag(Widget* root, int tag) {
    if (!root) return nullptr;
    if (root->getActionTag() == tag) return root;
    for (Node* child : root->getChildren()) {
        if (Widget* found = findWidgetByActionTag(dynamic_cast<Widget*>(child), tag)) return found;
    }
    return nullptr;
}

namespace {

// Bytes of the character starting with `lead`, 0 for a byte that cannot
// start one.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

std::string getUtf8Substring(const std::string& text, std::size_t start, std::size_t count) {
    if (count == 0) return std::string();
    const bool toEnd = count == std::numeric_limits<std::size_t>::max() || start + count < start;
    const std::size_t end = toEnd ? 0 : start + count;

    std::size_t startOffset = std::string::npos;
    std::size_t endOffset = std::string::npos;
    std::size_t index = 0;
    std::size_t offset = 0;
    // The whole text is scanned: a bad byte anywhere spoils every request.
    while (offset < text.size()) {
        const std::size_t length = utf8Length(static_cast<unsigned char>(text[offset]));
        if (length == 0) return std::string();
        // A last character cut short is not a character.
        if (offset + length > text.size()) break;
        if (index == start) startOffset = offset;
        if (!toEnd && index == end) endOffset = offset;
        offset += length;
        ++index;
    }
    if (startOffset == std::string::npos) return std::string();
    // `offset` is where the last whole character ends.
    if (endOffset == std::string::npos) endOffset = offset;
    return text.substr(startOffset, endOffset - startOffset);
}

Rect restrictCapInsets(const Rect& capInsets, const Size& textureSize) {
    Rect result = capInsets;
    if (textureSize.width < capInsets.size.width) {
        result.origin.x = 0.0f;
        result.size.width = 0.0f;
    }
    if (textureSize.height < capInsets.size.height) {
        result.origin.y = 0.0f;
        result.size.height = 0.0f;
    }
    return result;
}

}  // namespace ui
}  // namespace tessel

#include "coin_badge.h"

#include "node_lookup.h"

#include "tessel/scene/node.h"

#include <algorithm>

namespace {

// Past four characters the badge's digits would be drawn too small to read
// on a phone (under half the screen file's size).
constexpr int kPlainLimit = 10000;

// The badge is a gold disc inside a white ring of 3 of its 40 points on
// each side; a scaled text keeps to the disc, where its white digits show.
constexpr float kInnerDisc = 34.0f / 40.0f;

}  // namespace

std::string coinBadgeText(int coins) {
    if (coins < kPlainLimit) return std::to_string(coins);
    static constexpr struct {
        int unit;
        char suffix;
    } kUnits[] = {{1000000000, 'B'}, {1000000, 'M'}, {1000, 'K'}};
    for (const auto& u : kUnits)
        if (coins >= u.unit) return std::to_string(coins / u.unit) + u.suffix;
    return std::to_string(coins);
}

void showCoinBadge(tessel::Node* label, const tessel::Node* circle, int coins) {
    if (!label) return;
    setNodeText(label, coinBadgeText(coins));
    float scale = 1.0f;
    const tessel::Size text = label->getContentSize();
    if (circle && text.width > 0.0f && text.height > 0.0f) {
        // Label and circle share a parent, so their sizes compare there.
        const float width = circle->getContentSize().width * circle->getScaleX();
        const float height = circle->getContentSize().height * circle->getScaleY();
        if (text.width > width || text.height > height)
            scale = std::min(width * kInnerDisc / text.width, height * kInnerDisc / text.height);
    }
    label->setScale(scale);
}

#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "tessel/math/rect.h"
#include "tessel/math/size.h"

namespace tessel {
namespace ui {

class Widget;

// The first widget, depth first and parent before children, whose action
// tag is `tag`; widgets below a node that is not a widget are not searched.
Widget* findWidgetByActionTag(Widget* root, int tag);

// `count` UTF-8 characters of `text` from character `start` (the greatest
// count means up to the end). Empty when the text holds a byte that cannot
// start a character, or has no character `start`.
std::string getUtf8Substring(const std::string& text, std::size_t start,
                             std::size_t count = std::numeric_limits<std::size_t>::max());

// Cap insets that do not fit the texture on an axis are dropped on that axis.
Rect restrictCapInsets(const Rect& capInsets, const Size& textureSize);

}  // namespace ui
}  // namespace tessel

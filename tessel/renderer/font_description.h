#pragma once

#include <cstdint>
#include <string>

#include "tessel/math/color.h"
#include "tessel/math/size.h"

namespace tessel {

enum class TextHAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

// A text that the platform draws as a whole into one bitmap (labels in a
// system font). Sizes are in pixels; zero dimensions leave that direction
// unconstrained.
struct FontDescription {
    struct Shadow {
        bool enabled = false;
        Size offset;
        float blur = 0.0f;
        float opacity = 0.0f;  // 0..1
    };

    struct Stroke {
        bool enabled = false;
        ColorRGB color = ColorRGB::BLACK;
        uint8_t alpha = 255;
        float size = 0.0f;
    };

    std::string fontName;
    int fontSize = 0;
    TextHAlignment horizontalAlignment = TextHAlignment::CENTER;
    TextVAlignment verticalAlignment = TextVAlignment::TOP;
    Size dimensions;
    ColorRGB fillColor = ColorRGB::WHITE;
    uint8_t fillAlpha = 255;
    Shadow shadow;
    Stroke stroke;
};

}  // namespace tessel

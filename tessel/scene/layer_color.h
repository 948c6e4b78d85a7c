#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tessel/math/blend_func.h"
#include "tessel/math/color.h"
#include "tessel/math/mat4.h"
#include "tessel/math/vec2.h"
#include "tessel/math/vec3.h"
#include "tessel/renderer/custom_command.h"
#include "tessel/scene/layer.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

// A layer that fills its content size with one colour (its displayed colour
// and opacity), drawn as a four-corner triangle strip by one custom command
// with straight-alpha blending.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black at the window's size.
    static LayerColor* create();
    static LayerColor* create(const ColorRGBA& color, float width, float height);
    static LayerColor* create(const ColorRGBA& color);

    ~LayerColor() override;

    std::string getDescription() const override;
    bool init() override;
    virtual bool initWithColor(const ColorRGBA& color, float width, float height);
    virtual bool initWithColor(const ColorRGBA& color);

    // The rectangle's corners follow the content size.
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void updateColor() override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Corners in strip order: left bottom, right bottom, left top, right top.
    const std::array<ColorRGBAFloat, 4>& getCornerColors() const { return _squareColors; }
    const std::array<Vec2, 4>& getCornerPositions() const { return _squareVertices; }

protected:
    LayerColor();

    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    std::array<Vec2, 4> _squareVertices{};
    std::array<ColorRGBAFloat, 4> _squareColors{};
    std::array<Vec3, 4> _noMVPVertices{};
    CustomCommand _customCommand;
    // The visit's transform and flags, for the command's draw.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

// A colour layer shaded linearly from a start colour (the node's own colour,
// so it takes part in the colour cascade) to an end colour along a vector.
// With compressed interpolation a diagonal vector still reaches the full
// start and end colours in the corners.
class LayerGradient : public LayerColor {
public:
    // Black to black, top to bottom.
    static LayerGradient* create();
    static LayerGradient* create(const ColorRGBA& start, const ColorRGBA& end);
    static LayerGradient* create(const ColorRGBA& start, const ColorRGBA& end, const Vec2& along);

    ~LayerGradient() override;

    std::string getDescription() const override;
    bool init() override;
    using LayerColor::initWithColor;
    virtual bool initWithColor(const ColorRGBA& start, const ColorRGBA& end);
    virtual bool initWithColor(const ColorRGBA& start, const ColorRGBA& end, const Vec2& along);

    void updateColor() override;

    void setStartColor(const ColorRGB& color) { setColor(color); }
    const ColorRGB& getStartColor() const { return _realColor; }
    void setEndColor(const ColorRGB& color);
    const ColorRGB& getEndColor() const { return _endColor; }
    uint8_t getStartOpacity() const { return _startOpacity; }
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& along);
    const Vec2& getVector() const { return _alongVector; }
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient() = default;

    ColorRGB _endColor = ColorRGB::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

}  // namespace tessel

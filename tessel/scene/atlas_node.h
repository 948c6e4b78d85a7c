#pragma once

#include <cstdint>

#include "tessel/math/blend_func.h"
#include "tessel/math/color.h"
#include "tessel/renderer/quad_command.h"
#include "tessel/scene/node.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class Texture2D;
class TextureAtlas;

// The base of nodes that draw a run of equal cells cut from one texture laid
// out as a grid: one quad per cell in an owned texture atlas, the first
// quadsToDraw of them drawn with one quad command. Keeps colour and opacity
// in step with the texture's premultiplied alpha; subclasses fill the quads.
class AtlasNode : public Node, public TextureProtocol {
public:
    // itemsToRender is the atlas's first capacity and the quads drawn.
    static AtlasNode* create(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    ~AtlasNode() override;

    virtual bool initFromTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    // Subclasses write their quads here; nothing in the base.
    virtual void fillQuads() {}

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // With opacity modifying RGB the colour as set is kept apart from the
    // node's colour, which is the colour as set times the displayed opacity:
    // the quads take the node's colour as it is, so the opacity counts once.
    void setColor(const ColorRGB& color) override;
    const ColorRGB& getColor() const override;
    // Any change of the displayed opacity, the node's own or one a parent
    // cascades, recomputes the node's colour.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    Texture2D* getTexture() const override;
    // Also follows the texture's premultiplied alpha with the blend function.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Measure the texture in pixels rather than points (read by the next
    // item count).
    void setIgnoreContentScale(bool ignore) { _ignoreContentScale = ignore; }
    bool isIgnoreContentScale() const { return _ignoreContentScale; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);
    int64_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(int64_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

protected:
    AtlasNode() = default;

    // Items across and down the texture.
    void countItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    ColorRGB _colorUnmodified;
    TextureAtlas* _textureAtlas = nullptr;  // owned
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    int64_t _quadsToDraw = 0;
    bool _ignoreContentScale = false;
    QuadCommand _quadCommand;
};

}  // namespace tessel

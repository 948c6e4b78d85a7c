/*
 * Turns a byte string into one textured quad per byte, each showing the cell of a glyph grid image
 * that the byte selects, counted from _mapStartChar. setString grows the texture atlas when
 * needed, stores the text, rewrites every quad through updateAtlasValues and sets the content
 * size. updateColor later recolours the same quads in place. The quads use the atlas node's grid
 * size, item size and texture atlas, so initFromTexture must have run first.
 */
#include "tessel/scene/label_atlas.h"

#include <algorithm>
#include <new>

#include "tessel/core/director.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"

namespace tessel {

// Unlike the other factories, this one does not initialise the label: the caller must call
// initWithString before it is drawn.
LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label) label->autorelease();
    return label;
}

LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int firstChar) {
    if (!initFromTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) return false;
    // The first character must be set before setString, because updateAtlasValues subtracts it
    // from every byte.
    _mapStartChar = firstChar;
    setString(text);
    return true;
}

std::string LabelAtlas::getDescription() const {
    return "<LabelAtlas | Tag = " + std::to_string(_tag) + ", Label = '" + _string + "'>";
}

void LabelAtlas::setString(const std::string& text) {
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(text.size());
    // The atlas only grows here. A shorter string keeps the quads that are already there.
    if (_textureAtlas && length > _textureAtlas->getTotalQuads()) _textureAtlas->resizeCapacity(length);
    _string = text;
    updateAtlasValues();
    // For example, "00.0" with 12 × 32 items gives a content size of 48 × 32.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    // A grid with no columns would divide by zero below, so nothing is written.
    if (_itemsPerRow == 0 || !_textureAtlas) return;
    // A failed resize leaves fewer quads than bytes: only those are written.
    const std::ptrdiff_t length =
        std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(_string.size()), _textureAtlas->getCapacity());

    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelWidth());
    const float textureHigh = static_cast<float>(texture->getPixelHeight());
    // Item sizes are in points. Texture coordinates need pixels, so they are scaled unless content
    // scale is ignored.
    const float scale = _ignoreContentScale ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;

    SpriteQuad* quads = _textureAtlas->getQuads();
    const ColorRGBA color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const float itemWidth = static_cast<float>(_itemWidth);
    const float itemHeight = static_cast<float>(_itemHeight);
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        // Bytes below the first character wrap around to high cells.
        const unsigned char cell = static_cast<unsigned char>(static_cast<unsigned char>(_string[i]) - _mapStartChar);
        const float x = static_cast<float>(i) * itemWidth;
        SpriteQuad& quad = quads[i];
        // For example, with 10 cells per row and 2 rows, cells 0 to 19 exist and cell 20 lands on
        // row 2, which is rejected.
        if (cell / _itemsPerRow >= _itemsPerColumn) {
            // No cell of the image shows this byte: an empty quad rather
            // than texels from beyond the image.
            quad.tl = quad.bl = quad.tr = quad.br = {Vec3(x, 0, 0), color, TexCoord(0, 0)};
            continue;
        }
        const float row = static_cast<float>(cell / _itemsPerRow);
        const float column = static_cast<float>(cell % _itemsPerRow);
        // Coordinates are normalised by the texture's pixel size. For example, column 2 of
        // 12-pixel items in a 120-pixel-wide image spans 0.2 to 0.3.
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;
        // The quad's upper vertices sit at the item's height and take the cell's top texture row.
        // The lower ones sit at y = 0.
        quad.tl = {Vec3(x, itemHeight, 0), color, TexCoord(left, top)};
        quad.bl = {Vec3(x, 0, 0), color, TexCoord(left, bottom)};
        quad.tr = {Vec3(x + itemWidth, itemHeight, 0), color, TexCoord(right, top)};
        quad.br = {Vec3(x + itemWidth, 0, 0), color, TexCoord(right, bottom)};
    }
    // This raises the atlas's quad count to the length so the new quads are drawn. It never lowers
    // the count.
    if (length > 0 && _textureAtlas->getTotalQuads() < length) {
        _textureAtlas->addToQuadCount(length - _textureAtlas->getTotalQuads());
    }
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    // The atlas node's colour already carries the opacity on premultiplied
    // textures (AtlasNode::setColor): taken as it is, like the quads that
    // updateAtlasValues writes.
    const ColorRGBA color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const std::ptrdiff_t length =
        std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(_string.size()), _textureAtlas->getCapacity());
    SpriteQuad* quads = _textureAtlas->getQuads();
    // Only the quads the text occupies are recoloured. Their positions and texture coordinates are
    // left as updateAtlasValues wrote them.
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        SpriteQuad& quad = quads[i];
        quad.tl.color = quad.bl.color = quad.tr.color = quad.br.color = color;
    }
}

}  // namespace tessel

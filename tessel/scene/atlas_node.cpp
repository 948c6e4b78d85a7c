/*
 * Builds the texture atlas an atlas node draws from and keeps blend function, colour and opacity
 * in line with the texture. initFromTexture checks sizes, creates the atlas, picks blending from
 * the texture's premultiplied alpha, counts the cells that fit and sets the shader state. draw
 * then submits the atlas's quads as one quad command. Colour goes through setColor, which scales
 * by displayed opacity when opacity modifies RGB, and opacity changes and mode switches both route
 * back through it.
 */
#include "tessel/scene/atlas_node.h"

#include <algorithm>
#include <new>

#include "tessel/core/log.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"

namespace tessel {

AtlasNode* AtlasNode::create(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    auto* node = new (std::nothrow) AtlasNode();
    if (node && node->initFromTexture(texture, itemWidth, itemHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // Deleting null does nothing, so this one path covers both a failed allocation and a failed
    // init.
    delete node;
    return nullptr;
}

AtlasNode::~AtlasNode() { safeReleaseNull(_textureAtlas); }

bool AtlasNode::initFromTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        log("AtlasNode: needs a texture and items of a positive size (%d x %d)", itemWidth, itemHeight);
        return false;
    }
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    // Defaults for before the atlas exists; updateBlendFunc and the next lines replace the blend
    // function and opacity flag once the texture is known.
    _colorUnmodified = ColorRGB::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;

    auto* atlas = new (std::nothrow) TextureAtlas();
    // itemsToRender becomes the atlas's capacity, and the atlas does its own checks on it.
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender)) {
        log("AtlasNode: no texture atlas for %d items", itemsToRender);
        // A failed atlas never reaches _textureAtlas, so the destructor would not see it; it is
        // released here instead.
        if (atlas) atlas->release();
        return false;
    }
    // On a second init the previous atlas is released. The new one keeps the reference taken by
    // new, which the destructor drops.
    safeReleaseNull(_textureAtlas);
    _textureAtlas = atlas;

    // Needs _textureAtlas set, since it reads the texture through getTexture. It also calls
    // setOpacityModifyRGB, which runs setColor with the white set above.
    updateBlendFunc();
    _isOpacityModifyRGB = _textureAtlas->getTexture()->hasPremultipliedAlpha();
    countItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::countItems() {
    Texture2D* texture = _textureAtlas->getTexture();
    const Size size = _ignoreContentScale ? texture->getContentSizeInPixels() : texture->getContentSize();
    // The division truncates: a 256 x 128 texture with 32 x 32 cells gives 8 per row and 4 per
    // column, and a partial cell at an edge is not counted.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // A texture without premultiplied alpha gets straight-alpha blending and colour not scaled by
    // opacity. Any other case, including no texture, gets premultiplied blending and
    // opacity-scaled colour.
    if (texture && !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
        setOpacityModifyRGB(true);
    }
}

void AtlasNode::setTextureAtlas(TextureAtlas* atlas) { setRetained(_textureAtlas, atlas); }

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    // With no atlas there is nowhere to store the texture, so the call does nothing.
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

// ---------------------------------------------------------------------------
// Colour and opacity

const ColorRGB& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : _realColor; }

void AtlasNode::setColor(const ColorRGB& color) {
    _colorUnmodified = color;
    ColorRGB drawn = color;
    if (_isOpacityModifyRGB) {
        // Example: colour (200, 100, 50) at displayed opacity 128 draws as (100, 50, 25), since
        // integer division truncates 200 * 128 / 255 = 100.39 to 100.
        drawn.r = static_cast<uint8_t>(drawn.r * _displayedOpacity / 255);
        drawn.g = static_cast<uint8_t>(drawn.g * _displayedOpacity / 255);
        drawn.b = static_cast<uint8_t>(drawn.b * _displayedOpacity / 255);
    }
    // Node keeps the scaled colour, while _colorUnmodified keeps the colour as set for getColor
    // and for later recomputes.
    Node::setColor(drawn);
}

void AtlasNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // Node updates _displayedOpacity first. The colour is then rescaled from the unscaled copy, so
    // repeated opacity changes never compound.
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool modify) {
    // Read before the flag flips so the colour as set carries over. With the flag on this is
    // _colorUnmodified, and setColor then stores it under the new mode.
    const ColorRGB color = getColor();
    _isOpacityModifyRGB = modify;
    setColor(color);
}

// ---------------------------------------------------------------------------
// Drawing

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    // Never more quads than the atlas holds.
    const int64_t quads = std::max<int64_t>(0, std::min<int64_t>(_quadsToDraw, _textureAtlas->getCapacity()));
    // A missing texture is passed as GL name 0.
    _quadCommand.init(_globalZOrder, texture ? texture->getGLName() : 0, getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), static_cast<std::ptrdiff_t>(quads), transform, flags);
    // The command is a member re-initialised on every draw, and the renderer is given its address.
    renderer->addCommand(&_quadCommand);
}

}  // namespace tessel

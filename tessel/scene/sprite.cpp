/*
 * Builds and maintains a sprite's single quad. Factories allocate with nothrow new, run an init
 * path and autorelease on success; every init path ends in initFromTexture, which resets state,
 * picks a texture and calls setTextureRect. setTextureRect is the hub that flips and frames go
 * back through: it sets content size and rectangle, derives texture coordinates and the trimmed
 * offset, then writes node-space positions or, when batched, raises the dirty flag. Transform
 * setters raise dirty flags, draw culls and queues one quad command, and the child overrides
 * mirror changes into the batch node.
 */
#include "tessel/scene/sprite.h"

#include <cstdio>
#include <new>
#include <vector>

#include "tessel/core/director.h"
#include "tessel/core/log.h"
#include "tessel/renderer/box_culling.h"
#include "tessel/renderer/gl_program_state.h"
#include "tessel/renderer/image.h"
#include "tessel/renderer/renderer.h"
#include "tessel/renderer/shaders.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_atlas.h"
#include "tessel/renderer/texture_cache.h"
#include "tessel/scene/animation_cache.h"
#include "tessel/scene/camera.h"
#include "tessel/scene/scene.h"
#include "tessel/scene/sprite_batch_node.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace tessel {

namespace {

// Takes a freshly allocated sprite: a successful init autoreleases and returns it, a failed one
// deletes it; a failed nothrow new arrives as null and also yields null.
template <typename Init>
Sprite* createWith(Sprite* sprite, Init init) {
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// Scales all four fields by the director's content scale: at scale 2, (10, 20, 30, 40) becomes
// (20, 40, 60, 80).
Rect rectToPixels(const Rect& r) {
    const float s = contentScale();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

Size sizeInPoints(const Texture2D* texture) { return texture ? texture->getContentSize() : Size(); }

TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

// The shared 2 x 2 white texture, made on first use.
Texture2D* whiteTexture() {
    // Null without a cache; a texture already cached under the key is returned, so the image is
    // built once per cache.
    TextureCache* cache = textureCache();
    if (!cache) return nullptr;
    if (Texture2D* texture = cache->findTexture(Sprite::WHITE_TEXTURE_KEY)) return texture;
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    const std::vector<unsigned char> pixels(2 * 2 * 4, 0xFF);
    Texture2D* texture = nullptr;
    if (image->initFromRawPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), 2, 2, 8, false)) {
        texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
    }
    // Released whether or not the upload worked; the result is what the cache added, or null.
    image->release();
    return texture;
}

// Out of line: every moving sprite calls its setters each frame, and only
// sprites with children need this.
[[gnu::noinline]] void markSubtreeDirty(Sprite* sprite) { sprite->markDirtyRecursively(true); }

}  // namespace

// Creation

Sprite* Sprite::create() {
    return createWith(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initFromFile(filename); });
}

Sprite* Sprite::createFromTexture(Texture2D* texture) {
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initFromTexture(texture); });
}

Sprite* Sprite::createFromTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createWith(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initFromTexture(texture, rect, rotated); });
}

Sprite* Sprite::createFromFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    return createWith(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initFromFrame(frame); });
}

Sprite* Sprite::createFromFrameName(const std::string& frameName) {
    return createFromFrame(SpriteFrameCache::getInstance()->getFrame(frameName));
}

Sprite::~Sprite() {
    safeRelease(_spriteFrame);
    safeRelease(_texture);
}

// Initialisation

bool Sprite::init() { return initFromTexture(nullptr, Rect(), false); }

bool Sprite::initFromTexture(Texture2D* texture) {
    if (!texture) return false;
    // The whole texture: a rectangle from the origin with its content size in points.
    return initFromTexture(texture, Rect(Vec2(), texture->getContentSize()), false);
}

bool Sprite::initFromTexture(Texture2D* texture, const Rect& rect) { return initFromTexture(texture, rect, false); }

bool Sprite::initFromTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    _batchNode = nullptr;
    // With _batchNode just cleared this is the _parent == _batchNode rule, true only for a sprite
    // not yet parented.
    _parentIsBatchNode = _parent == nullptr;
    _recursiveDirty = false;
    setDirty(false);
    _opacityModifyRGB = true;
    _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    _flippedX = _flippedY = false;

    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2();

    _quad = SpriteQuad{};
    const ColorRGBA white(255, 255, 255, 255);
    _quad.bl.color = _quad.br.color = _quad.tl.color = _quad.tr.color = white;

    setGLProgramState(GLProgramState::getForProgramKey(SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

    // Before setTextureRect, whose texture coordinates read _texture; a null texture becomes the
    // shared white one.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // Resets atlas index and atlas, lowers the dirty flags and writes the node-space quad
    // positions.
    setBatchNode(nullptr);

    // Raised only after setBatchNode lowered them, so a first batched update recomputes the quad.
    _recursiveDirty = true;
    setDirty(true);
    return true;
}

bool Sprite::initFromFrame(SpriteFrame* frame) {
    if (!frame) return false;
    // The rectangle arrives unrotated and untrimmed here; setFrame then applies the frame's
    // rotation, offset and original size.
    if (!initFromTexture(frame->getTexture(), frame->getRect())) return false;
    setFrame(frame);
    return true;
}

bool Sprite::initFromFrameName(const std::string& frameName) {
    return initFromFrame(SpriteFrameCache::getInstance()->getFrame(frameName));
}

bool Sprite::initFromFile(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    return initFromTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

bool Sprite::initFromFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    return initFromTexture(texture, rect);
}

std::string Sprite::getDescription() const {
    // A batched sprite's texture is the atlas's; with none the text shows 0.
    const Texture2D* texture = _batchNode ? _textureAtlas->getTexture() : _texture;
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture ? static_cast<int>(texture->getGLName()) : 0);
    return text;
}

// Texture

void Sprite::setTexture(Texture2D* texture) {
    // Substituted before the comparison below, so repeated null calls compare the white texture
    // with itself and stop.
    if (!texture) texture = whiteTexture();
    // The batch node's atlas decides the texture of batched sprites.
    if (_batchNode || texture == _texture) return;
    // Swaps the held reference, then updateBlendFunc chooses blending from the new texture's
    // alpha.
    setRetained(_texture, texture);
    updateBlendFunc();
}

void Sprite::setTextureFile(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    setTextureRect(texture ? Rect(Vec2(), sizeInPoints(texture)) : Rect());
}

void Sprite::updateBlendFunc() {
    // Premultiplied textures get premultiplied blending and colours scaled by opacity in
    // updateColor; any other texture, or none, gets straight blending and unscaled colours.
    if (_texture && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::STRAIGHT_ALPHA;
        setOpacityModifyRGB(false);
    }
}

// Texture rectangle and coordinates

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    // Content size is the untrimmed size, which a trimmed frame may make larger than _rect.
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    updateTextureCoords(rect);

    // Centres the trimmed rectangle in the untrimmed size, shifted by the frame offset mirrored on
    // flipped axes: content 100 x 80, rect 60 x 40 and offset (5, -3) flipped in x give (-5 + 20,
    // -3 + 20) = (15, 17).
    Vec2 relative = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relative.x = -relative.x;
    if (_flippedY) relative.y = -relative.y;
    const Size& size = getContentSize();
    _offsetPosition = Vec2(relative.x + (size.width - _rect.size.width) / 2,
                           relative.y + (size.height - _rect.size.height) / 2);

    // A batched quad is positioned by the batch update the dirty flag triggers; an unbatched quad
    // is written now.
    if (_batchNode) {
        setDirty(true);
    } else {
        setLocalQuadPositions();
    }
}

void Sprite::setLocalQuadPositions() {
    // Corners span from the offset to offset plus rect size at z 0: offset (15, 17) with rect 60 x
    // 40 gives bl (15, 17) and tr (75, 57).
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.position = Vec3(x1, y1, 0.0f);
    _quad.br.position = Vec3(x2, y1, 0.0f);
    _quad.tl.position = Vec3(x1, y2, 0.0f);
    _quad.tr.position = Vec3(x2, y2, 0.0f);
}

void Sprite::updateTextureCoords(const Rect& rectInPoints) {
    // Batched sprites take the atlas's texture; with no texture the coordinates stay as they were.
    const Texture2D* texture = _batchNode ? _textureAtlas->getTexture() : _texture;
    if (!texture) return;
    const float atlasWidth = static_cast<float>(texture->getPixelWidth());
    const float atlasHeight = static_cast<float>(texture->getPixelHeight());
    // An empty texture has no coordinates to give.
    if (atlasWidth <= 0.0f || atlasHeight <= 0.0f) return;
    // Texture sizes are in pixels, so the rectangle is converted first and each edge divided by
    // them: x 64 and w 32 on a 256-wide texture at scale 1 give left 0.25 and right 0.375.
    const Rect rect = rectToPixels(rectInPoints);
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    const float w = rect.size.width;
    const float h = rect.size.height;

    // A rotated region lies turned in the texture, so its height spans x and its width spans y,
    // corners are assigned turned, and each flip swaps the other pair of edges.
    if (_rectRotated) {
        float left = x / atlasWidth;
        float right = (x + h) / atlasWidth;
        float top = y / atlasHeight;
        float bottom = (y + w) / atlasHeight;
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoord = TexCoord(left, top);
        _quad.br.texCoord = TexCoord(left, bottom);
        _quad.tl.texCoord = TexCoord(right, top);
        _quad.tr.texCoord = TexCoord(right, bottom);
    } else {
        float left = x / atlasWidth;
        float right = (x + w) / atlasWidth;
        float top = y / atlasHeight;
        float bottom = (y + h) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        _quad.bl.texCoord = TexCoord(left, bottom);
        _quad.br.texCoord = TexCoord(right, bottom);
        _quad.tl.texCoord = TexCoord(left, top);
        _quad.tr.texCoord = TexCoord(right, top);
    }
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    // Rebuilds coordinates and offset from the current rectangle and content size, since both
    // depend on the flip.
    setTextureRect(_rect, _rectRotated, getContentSize());
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, getContentSize());
}

// Frames

void Sprite::setFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Retains only a new frame; the rest is applied even when the same frame is set again.
    if (frame != _spriteFrame) setRetained(_spriteFrame, frame);
    // Stored before setTextureRect, which mirrors it into _offsetPosition.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != _texture) setTexture(texture);
    _rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), _rectRotated, frame->getOriginalSize());
}

void Sprite::setFrameByName(const std::string& frameName) {
    setFrame(SpriteFrameCache::getInstance()->getFrame(frameName));
}

// Compares rectangle, texture GL name and offset only; rotation and original size go unchecked,
// and two missing textures both read 0 and match.
bool Sprite::isFrameShown(SpriteFrame* frame) const {
    if (!frame) return false;
    const Texture2D* texture = frame->getTexture();
    const GLuint frameName = texture ? texture->getGLName() : 0;
    const GLuint ownName = _texture ? _texture->getGLName() : 0;
    return frame->getRect() == _rect && frameName == ownName &&
           frame->getOffset() == _unflippedOffsetPositionFromCenter;
}

SpriteFrame* Sprite::getFrame() const {
    // Rectangle, offset and content size are scaled to pixels: content 50 x 50 at scale 2 gives an
    // original size of 100 x 100.
    const float s = contentScale();
    const Size& size = getContentSize();
    return SpriteFrame::create(_texture, rectToPixels(_rect), _rectRotated,
                               Vec2(_unflippedOffsetPositionFromCenter.x * s, _unflippedOffsetPositionFromCenter.y * s),
                               Size(size.width * s, size.height * s));
}

void Sprite::showAnimationFrame(const std::string& animationName, int64_t frameIndex) {
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = cache ? cache->getAnimation(animationName) : nullptr;
    if (animation) setFrame(animation->getFrame(frameIndex));
}

// Colour

void Sprite::updateColor() {
    ColorRGBA color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // With opacity applied to RGB each channel is scaled and truncated: (200, 100, 50) at opacity
    // 128, factor about 0.502, becomes (100, 50, 25).
    if (_opacityModifyRGB) {
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    _quad.bl.color = _quad.br.color = _quad.tl.color = _quad.tr.color = color;

    if (!_batchNode) return;
    // Only a slot the atlas holds may be written; any other index waits for
    // the next batched transform.
    if (_textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getCapacity()) {
        _textureAtlas->updateQuad(_quad, _atlasIndex);
    } else {
        setDirty(true);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    updateColor();
}

// Drawing on its own

namespace {

// Renderer::isBoxVisible's answer without its lookups per call: the scene
// graph is asked directly. Only the running scene's default camera culls
// against the window (so does a visit with no scene running).
bool isBoxSeen(const Director* director, const Mat4& transform, const Size& size) {
    const Scene* scene = director->getRunningScene();
    if (scene && Camera::getVisitingCamera() != scene->getDefaultCamera()) return true;
    // Otherwise the box of the content size under this transform is tested against the window
    // size.
    return isBoxInWindow(transform, size, director->getWinSize());
}

}  // namespace

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Culling is recomputed only when the transform changed; other frames reuse the stored answer.
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        // Stored only when it changes, which leaves the line clean.
        const bool inside = isBoxSeen(_director, transform, getContentSize());
        if (inside != _insideBounds) _insideBounds = inside;
    }
    // Outside the window no command is queued this frame.
    if (!_insideBounds) return;
    const GLuint textureName = _texture ? _texture->getGLName() : 0;
    if (&transform == &_modelViewTransform) {
        // Set once per visit and kept until the render.
        _quadCommand.initReferencingModelView(_globalZOrder, textureName, getGLProgramState(), _blendFunc, &_quad, 1,
                                              transform, flags);
    } else {
        _quadCommand.init(_globalZOrder, textureName, getGLProgramState(), _blendFunc, &_quad, 1, transform, flags);
    }
    renderer->addCommand(&_quadCommand);
}

// Transform setters

void Sprite::raiseTransformChangedFlags() {
    // The sprite's own flags always, its subtree only when it has children. markTransformChanged
    // skips this call while _recursiveDirty stays raised, so further setters before the batch
    // update cost one check.
    _recursiveDirty = true;
    setDirty(true);
    if (_mayHaveChildren && !_children.empty()) markSubtreeDirty(this);
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markTransformChanged();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markTransformChanged();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markTransformChanged();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markTransformChanged();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markTransformChanged();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markTransformChanged();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markTransformChanged();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markTransformChanged();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markTransformChanged();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markTransformChanged();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markTransformChanged();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markTransformChanged();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markTransformChanged();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markTransformChanged();
}

// Unlike the other setters here, forwards to Node without raising the sprite's dirty flags.
void Sprite::setIgnoreAnchorPointForPosition(bool ignore) { Node::setIgnoreAnchorPointForPosition(ignore); }

void Sprite::markDirtyRecursively(bool value) {
    // The value applies to this sprite only; sprite children are always set dirty, and a
    // non-sprite child ends the descent for its whole subtree.
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->markDirtyRecursively(true);
    }
}

void Sprite::markReorderDirtyUpwards() {
    // Already dirty means the ancestors were marked before, which bounds repeated climbs.
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    // Climbs up to the batch node, exclusive; non-sprite ancestors are passed over unmarked, and
    // each sprite ancestor continues the climb itself.
    for (Node* node = _parent; node && node != _batchNode; node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->markReorderDirtyUpwards();
    }
}

// Batch membership

void Sprite::setParent(Node* parent) {
    Node::setParent(parent);
    _parentIsBatchNode = _parent == _batchNode;
}

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    _parentIsBatchNode = _parent == _batchNode;
    if (batchNode) {
        // Joining: the transform to the batch starts as identity and the quad lives in the batch
        // node's atlas.
        _transformToBatch = Mat4();
        _textureAtlas = batchNode->getTextureAtlas();
    } else {
        // Leaving: no atlas slot, flags lowered and the quad rewritten in node space.
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        setLocalQuadPositions();
    }
}

// Children while batched

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    // Only a parentless child of a batched sprite joins the batch, before Node adds it; a
    // non-sprite is logged and not added at all; any other child goes straight to Node::addChild.
    if (_batchNode && child && !child->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (!sprite) {
            log("Sprite::addChild: children of a batched sprite must be sprites");
            return;
        }
        _batchNode->appendSprite(sprite);
        if (!_reorderChildDirty) markReorderDirtyUpwards();
    }
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_batchNode && child && !child->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (!sprite) {
            log("Sprite::addChild: children of a batched sprite must be sprites");
            return;
        }
        _batchNode->appendSprite(sprite);
        if (!_reorderChildDirty) markReorderDirtyUpwards();
    }
    Node::addChild(child, localZOrder, name);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // Quads leave the batch only for a sprite child parented here, before Node removes it.
    if (_batchNode && child && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteQuads(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode) {
        // Each sprite child's quads leave the batch while the list still holds them.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteQuads(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (!child || child->getParent() != this) return;
    // The batch is told once per dirty cycle: a sprite already reorder-dirty skips both marks.
    if (_batchNode && !_reorderChildDirty) {
        markReorderDirtyUpwards();
        _batchNode->setReorderDirty(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren() {
    // Sorting happens only after a reorder marked this sprite; the flag is lowered at the end so
    // the next reorder can mark again.
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (_batchNode) {
        for (Node* child : _children) child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

}  // namespace tessel

/*
 * Holds a sprite frame's rectangle, offset and original size both in pixels and in points,
 * converting with the director's content scale factor each time they are set. The texture is held
 * either directly or as a filename, which getTexture resolves through the director's texture cache
 * on each call while no texture is held. clone copies the pixel values and filename first, then
 * the texture.
 */
#include "tessel/scene/sprite_frame.h"

#include <new>

#include "tessel/core/director.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/renderer/texture_cache.h"

namespace tessel {

namespace {

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

Rect rectToPoints(const Rect& r) {
    const float s = contentScale();
    // Each point value is the pixel value divided by the scale: with scale 2, a 64x32 pixel rect
    // at (10, 20) becomes a 32x16 rect at (5, 10).
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

}  // namespace

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    // initFromTexture returns true in every case, so its result is not checked.
    frame->initFromTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() { safeRelease(_texture); }

void SpriteFrame::setPixelValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                                 const Size& originalSizeInPixels) {
    const float s = contentScale();
    _rectInPixels = rectInPixels;
    _rect = rectToPoints(rectInPixels);
    _rotated = rotated;
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = Size(originalSizeInPixels.width / s, originalSizeInPixels.height / s);
}

bool SpriteFrame::initFromTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    setRetained(_texture, texture);
    setPixelValues(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

bool SpriteFrame::initFromTextureFile(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                      const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // Dropping any held texture makes getTexture resolve the filename instead.
    safeReleaseNull(_texture);
    _textureFilename = filename;
    setPixelValues(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy) return nullptr;
    copy->initFromTextureFile(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    // Set after initFromTextureFile, which clears the copy's texture, so the clone ends up with
    // both the filename and the texture.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

Texture2D* SpriteFrame::getTexture() const {
    if (_texture) return _texture;
    if (_textureFilename.empty()) return nullptr;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The cached texture is not stored in _texture, so each call looks it up again.
    return cache ? cache->addImage(_textureFilename) : nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) { setRetained(_texture, texture); }

}  // namespace tessel

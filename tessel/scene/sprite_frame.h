#pragma once

#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/rect.h"
#include "tessel/math/size.h"
#include "tessel/math/vec2.h"

namespace tessel {

class Texture2D;

// A rectangle of a texture, possibly stored rotated by 90 degrees and
// trimmed, with how to place it inside the untrimmed image. Sizes are kept
// in pixels and in points (pixels / the director's content scale factor).
// Immutable once made, apart from its texture.
class SpriteFrame : public Ref, public Clonable {
public:
    // Autoreleased; the texture is retained.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    ~SpriteFrame() override;

    bool initFromTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                         const Size& originalSizeInPixels);
    // The texture is loaded from the file when first asked for.
    bool initFromTextureFile(const std::string& filename, const Rect& rectInPixels, bool rotated,
                             const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    // A new autoreleased frame with the same values and texture.
    SpriteFrame* clone() const override;

    // The texture; without one, the texture cache's texture for the file
    // name (not kept), or null.
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    // Offset of the trimmed rectangle's centre from the untrimmed centre.
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    const std::string& getTextureFilename() const { return _textureFilename; }

protected:
    SpriteFrame() = default;

private:
    void setPixelValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                        const Size& originalSizeInPixels);

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

}  // namespace tessel

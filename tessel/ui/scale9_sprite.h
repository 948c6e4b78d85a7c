#pragma once

#include <array>
#include <string>

#include "tessel/math/blend_func.h"
#include "tessel/math/rect.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/texture_protocol.h"

namespace tessel {

class SpriteBatchNode;
class SpriteFrame;

namespace ui {

// Shows one sprite frame either whole, at its natural size, or cut into
// nine pieces by cap insets so that the corners keep their size, the edges
// stretch along one axis and the centre along both, filling the node's
// content size. Cap insets are read in the frame's own coordinates, origin
// top left, y down: x is the left column's width, y the top row's height,
// the size that of the centre cell; a zero rectangle cuts in thirds.
class Scale9Sprite : public Node, public BlendProtocol {
public:
    enum class State : int { NORMAL = 0, GRAY = 1 };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect = Rect::ZERO,
                                const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);

    ~Scale9Sprite() override;

    bool init() override;
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect) { return initWithFile(file, rect, Rect::ZERO); }
    virtual bool initWithFile(const Rect& capInsets, const std::string& file) {
        return initWithFile(file, Rect::ZERO, capInsets);
    }
    virtual bool initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame) { return initWithSpriteFrame(frame, Rect::ZERO); }
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name) { return initWithSpriteFrameName(name, Rect::ZERO); }
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
        return init(sprite, rect, false, capInsets);
    }
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& untrimmedSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
        return initWithBatchNode(batchNode, rect, false, capInsets);
    }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The one place where the pieces are (re)built.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& untrimmedSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);

    // Keeps the content size.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // The normal or the grey-scale look; not remembered for later slices.
    void setState(State state);
    Sprite* getSprite() const { return _scale9Image; }
    const Size& getOriginalSize() const { return _originalSize; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;

    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;
    void onExitTransitionStarted() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const ColorRGB& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // Lays the slices out and sorts them when needed; the visit does it.
    virtual void refreshSlices();

    // The nine pieces (null where the cut is empty), in reading order.
    enum Slice { TOP_LEFT, TOP, TOP_RIGHT, LEFT, CENTRE, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT, SLICE_COUNT };
    Sprite* getSlice(Slice slice) const { return _slices[slice]; }
    const Vector<Sprite*>& getSliceList() const { return _sliceList; }

protected:
    Scale9Sprite();

    void createSlicedSprites();
    void cleanupSlicedSprites();
    void layoutSlices();
    void applyBlendFunc();

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = true;
    Sprite* _scale9Image = nullptr;
    std::array<Sprite*, SLICE_COUNT> _slices{};
    bool _scale9Enabled = true;
    BlendFunc _blendFunc = BlendFunc::STRAIGHT_ALPHA;
    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;
    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    // The slices in creation order; retained here as well.
    Vector<Sprite*> _sliceList;
    bool _sliceListUnsorted = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

}  // namespace ui
}  // namespace tessel

/*
 * Draws one sprite frame either whole or cut into nine retained slice sprites, and keeps those
 * pieces in step with the node. Every init and setter path that changes the source ends in
 * updateWithSprite. That method records the frame's rectangle, trim offset, rotation and untrimmed
 * size, then rebuilds the slices through createSlicedSprites when nine-slicing is on. Size, anchor
 * and inset changes only set _positionsAreDirty; the next visit calls refreshSlices to lay the
 * slices out and sort them. The slices are never added as children, so this node forwards
 * lifecycle, camera mask, blend, colour and opacity to them by hand.
 */
#include "tessel/ui/scale9_sprite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/core/director.h"
#include "tessel/core/script_engine.h"
#include "tessel/renderer/texture2d.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_batch_node.h"
#include "tessel/scene/sprite_frame.h"
#include "tessel/scene/sprite_frame_cache.h"
#include "tessel/ui/widget.h"

namespace tessel {
namespace ui {

namespace {

// Returns an autoreleased node only when both allocation and init succeeded; otherwise it deletes
// whatever was allocated, which may be null, and returns null, so callers never get a
// half-initialised node.
template <typename T>
T* finish(T* node, bool ok) {
    if (node && ok) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The part of `r` inside `bounds`; an empty overlap has zero size.
Rect intersect(const Rect& r, const Rect& bounds) {
    const float x0 = std::max(r.getMinX(), bounds.getMinX());
    const float y0 = std::max(r.getMinY(), bounds.getMinY());
    const float x1 = std::min(r.getMaxX(), bounds.getMaxX());
    const float y1 = std::min(r.getMaxY(), bounds.getMaxY());
    // Negative extents are clamped: for r = (0,0,4,4) and bounds = (6,0,4,4), x0 = 6 and x1 = 4,
    // so the result has zero width.
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

}  // namespace

Scale9Sprite* Scale9Sprite::create() {
    // If nothrow allocation fails, sprite is null and the && skips init.
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return finish(sprite, sprite && sprite->init());
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return finish(sprite, sprite && sprite->initWithFile(file, rect, capInsets));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return finish(sprite, sprite && sprite->initWithSpriteFrame(frame, capInsets));
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return finish(sprite, sprite && sprite->initWithSpriteFrameName(name, capInsets));
}

// Runs through the overridden setAnchorPoint; with no image yet, only the node's own anchor
// changes.
Scale9Sprite::Scale9Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Scale9Sprite::~Scale9Sprite() {
    // The slices and the image are each retained by this node, so both are released here.
    cleanupSlicedSprites();
    safeRelease(_scale9Image);
}

// Initialisation

bool Scale9Sprite::init() { return init(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Zero offset and untrimmed size equal to the rect's size describe an untrimmed frame.
    return init(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& untrimmedSize,
                        const Rect& capInsets) {
    // A failed update still leaves a usable, empty node.
    if (sprite) updateWithSprite(sprite, rect, rotated, offset, untrimmedSize, capInsets);
    // Returns true even when updateWithSprite failed.
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // If the file yields no sprite, init still succeeds and leaves an empty node.
    return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    Sprite* sprite = Sprite::createFromFrame(frame);
    // With no sprite, the node is still created empty; the cap insets are then never applied.
    if (!sprite) return init(nullptr, Rect::ZERO, capInsets);
    return init(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize(),
                capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getFrame(name);
    // An unknown frame name is the only init path shown that fails, so createWithSpriteFrameName
    // returns null for it.
    if (!frame) return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // The sprite covers the batch node's whole texture; rect picks out the part used.
    Sprite* sprite = batchNode ? Sprite::createFromTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

// Building the pieces

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2(), rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& untrimmedSize, const Rect& capInsets) {
    // Opacity and colour are saved before the rebuild and set again at the end, but only from the
    // second successful build onward (_spritesGenerated).
    const uint8_t opacity = getOpacity();
    const ColorRGB color = getColor();

    // Old slices go first, so every failure return below leaves the node with no slices.
    cleanupSlicedSprites();

    if (sprite) {
        Texture2D* texture = sprite->getTexture();
        // The blend function is chosen before the texture check, so it changes even when the
        // update then fails.
        _blendFunc = texture && texture->hasPremultipliedAlpha() ? BlendFunc::PREMULTIPLIED_ALPHA
                                                                : BlendFunc::STRAIGHT_ALPHA;
        if (!texture) return false;
        // Once an image exists, it takes the new sprite's frame and the passed sprite is not kept;
        // on the first call, the passed sprite itself becomes the retained image.
        if (_scale9Image) {
            _scale9Image->setFrame(sprite->getFrame());
        } else {
            _scale9Image = sprite;
            _scale9Image->retain();
        }
    } else {
        _blendFunc = BlendFunc::STRAIGHT_ALPHA;
    }
    // A null sprite with no earlier image, or an image without a texture, fails here.
    if (!_scale9Image || !_scale9Image->getTexture()) return false;

    Rect rect = textureRect;
    Size size = untrimmedSize;
    // A zero rect means the whole texture, and a zero untrimmed size means the rect's size: a
    // 64x32 texture with both zero gives rect (0,0,64,32) and size 64x32.
    if (rect.equals(Rect::ZERO)) rect = Rect(Vec2(), _scale9Image->getTexture()->getContentSize());
    if (size.equals(Size::ZERO)) size = rect.size;

    _spriteRect = rect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    // Preferred and content size are reset to the untrimmed size; setCapInsets restores its
    // caller's size afterwards.
    _preferredSize = size;
    _capInsets = capInsets;
    _capInsetsInternal = capInsets;

    // Slices are built only in nine-slice mode; setScale9Enabled rebuilds them when the mode is
    // switched on.
    if (_scale9Enabled) createSlicedSprites();
    applyBlendFunc();

    Node::setContentSize(size);
    _positionsAreDirty = true;

    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::cleanupSlicedSprites() {
    for (Sprite* slice : _slices) {
        // Slices entered through this node's onEnter are exited before release, because no parent
        // does it for them.
        if (slice && slice->isRunning()) slice->onExit();
    }
    // The array entries are nulled, so getSlice returns null until the next build.
    for (Sprite*& slice : _slices) safeReleaseNull(slice);
    _sliceList.clear();
}

void Scale9Sprite::createSlicedSprites() {
    Texture2D* texture = _scale9Image->getTexture();
    const float width = _originalSize.width;
    const float height = _originalSize.height;
    const Rect& r = _spriteRect;

    // Where the trimmed pixels sit inside the untrimmed frame.
    const float px = std::ceil(_offset.x + (width - r.size.width) / 2);
    const float py = std::ceil(_offset.y + (height - r.size.height) / 2);
    const Rect pixels(px, py, r.size.width, r.size.height);

    if (_capInsetsInternal.equals(Rect::ZERO)) {
        // Zero insets cut in thirds of the untrimmed size: 90x60 gives (30,20,30,20). The internal
        // copy is reset from the caller's insets on every update.
        _capInsetsInternal = Rect(width / 3, height / 3, width / 3, height / 3);
    }
    // The texture position of the untrimmed frame's origin; a rotated frame swaps px and py
    // because it lies turned in the sheet.
    const Vec2 origin = _spriteFrameRotated ? Vec2(r.origin.x - py, r.origin.y - px)
                                            : Vec2(r.origin.x - px, r.origin.y - py);

    const float left = _capInsetsInternal.origin.x;
    const float top = _capInsetsInternal.origin.y;
    const float centreWidth = _capInsetsInternal.size.width;
    const float centreHeight = _capInsetsInternal.size.height;
    // The right column and bottom row take whatever the insets leave: with 90x60 and
    // (30,20,30,20), both are 30 wide and 20 high respectively.
    const float rightWidth = width - (left + centreWidth);
    const float bottomHeight = height - (top + centreHeight);

    std::array<Rect, SLICE_COUNT> rects;
    rects[TOP_LEFT] = Rect(0, 0, left, top);
    rects[TOP] = Rect(left, 0, centreWidth, top);
    rects[TOP_RIGHT] = Rect(left + centreWidth, 0, rightWidth, top);
    rects[LEFT] = Rect(0, top, left, centreHeight);
    rects[CENTRE] = Rect(left, top, centreWidth, centreHeight);
    rects[RIGHT] = Rect(left + centreWidth, top, rightWidth, centreHeight);
    rects[BOTTOM_LEFT] = Rect(0, top + centreHeight, left, bottomHeight);
    rects[BOTTOM] = Rect(left, top + centreHeight, centreWidth, bottomHeight);
    rects[BOTTOM_RIGHT] = Rect(left + centreWidth, top + centreHeight, rightWidth, bottomHeight);

    // These sizes are the unclipped cell sizes that layoutSlices stretches against.
    _topLeftSize = Size(left, top);
    _centerSize = Size(centreWidth, centreHeight);
    _bottomRightSize = Size(rightWidth, bottomHeight);

    const Rect unclippedCentre = rects[CENTRE];
    if (left + centreWidth <= width || top + centreHeight <= height) {
        // Each cell is clipped to the trimmed pixels, so a cell lying wholly in the transparent
        // trim ends with zero size and gets no sprite.
        for (Rect& rect : rects) rect = intersect(rect, pixels);
    }
    const Rect& c = rects[CENTRE];
    const Rect& C = unclippedCentre;
    // How far clipping moved the centre's middle, with x to the right and y turned upward for node
    // space. Example: a centre of (30,20,30,20) with pixels starting at x = 40 clips to
    // (40,20,20,20), whose middle is 50 against 45, giving x = 5.
    _centerOffset = Vec2((c.origin.x + c.size.width / 2) - (C.origin.x + C.size.width / 2),
                         (C.origin.y + C.size.height / 2) - (c.origin.y + c.size.height / 2));

    // Into texture coordinates; a rotated frame lies a quarter turn round in
    // its sheet, and its sprites turn their rectangles themselves.
    for (Rect& rect : rects) {
        if (_spriteFrameRotated) {
            // In a rotated frame, a cell's distance from the frame bottom becomes its texture x.
            // Width and height stay unswapped, since the sprite is created with the rotated flag.
            rect = Rect(origin.x + height - rect.origin.y - rect.size.height, origin.y + rect.origin.x,
                        rect.size.width, rect.size.height);
        } else {
            rect = Rect(origin.x + rect.origin.x, origin.y + rect.origin.y, rect.size.width, rect.size.height);
        }
    }

    // This order is the order of _sliceList before sorting; the stable sort keeps it among slices
    // that compare equal.
    static constexpr Slice kCreationOrder[] = {CENTRE, TOP, BOTTOM, LEFT, RIGHT,
                                               TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT};
    for (Slice slice : kCreationOrder) {
        const Rect& rect = rects[slice];
        // Written as a negated test so that zero, negative and NaN sizes are all skipped, for
        // example when insets exceed the frame. Such a slice stays null.
        if (!(rect.size.width > 0.0f && rect.size.height > 0.0f)) continue;
        Sprite* sprite = Sprite::createFromTexture(texture, rect, _spriteFrameRotated);
        if (!sprite) continue;
        // This one retain per slice is what cleanupSlicedSprites releases.
        sprite->retain();
        _slices[slice] = sprite;
        _sliceList.pushBack(sprite);
        _sliceListUnsorted = true;
    }
}

void Scale9Sprite::applyBlendFunc() {
    if (_scale9Image) _scale9Image->setBlendFunc(_blendFunc);
    // Every current piece gets the blend; slices built later get it from applyBlendFunc in
    // updateWithSprite.
    for (Sprite* slice : _sliceList) slice->setBlendFunc(_blendFunc);
}

void Scale9Sprite::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    applyBlendFunc();
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // A sprite of the frame itself, so that the plain look shows the frame
    // and not its whole sheet.
    Sprite* sprite = Sprite::createFromFrame(frame);
    // If no sprite can be made from the frame, the node keeps its current look.
    if (!sprite) return;
    updateWithSprite(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize(),
                     capInsets);
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const Size size = _contentSize;
    // Rebuilding resets the content size to the original size, hence the saved size is set back
    // afterwards.
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    setContentSize(size);
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    // Set after setContentSize, so the stored preferred size matches the requested size.
    _preferredSize = size;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    // Slices are dropped in both directions; turning nine-slicing on rebuilds them from the stored
    // geometry, which also resets the content size to the original size.
    cleanupSlicedSprites();
    markTransformDirty();
    if (_scale9Enabled && _scale9Image) {
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    _positionsAreDirty = true;
}

void Scale9Sprite::setState(State state) {
    GLProgramState* programState =
        state == State::GRAY ? Widget::getGrayProgramState() : Widget::getNormalProgramState();
    // With no program state available, nothing changes.
    if (!programState) return;
    if (_scale9Image) _scale9Image->setGLProgramState(programState);
    if (_scale9Enabled) {
        for (Sprite* slice : _sliceList) slice->setGLProgramState(programState);
    }
}

// Size and anchor

void Scale9Sprite::setContentSize(const Size& size) {
    // Only marks positions dirty; the slices move on the next visit.
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The image carries the anchor only in plain mode, where layoutSlices places it by that
    // anchor.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// Flipping and scale

void Scale9Sprite::setFlippedX(bool flippedX) {
    // The unsigned scale is read before the flag changes so its magnitude is kept: at scale 2,
    // flipping stores -2 in the node, while getScaleX still returns 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Scale9Sprite::setScaleX(float scaleX) { Node::setScaleX(_flippedX ? -scaleX : scaleX); }

// Hides the sign that flipping adds, so callers see the scale they set.
float Scale9Sprite::getScaleX() const { return _flippedX ? -Node::getScaleX() : Node::getScaleX(); }

void Scale9Sprite::setScaleY(float scaleY) { Node::setScaleY(_flippedY ? -scaleY : scaleY); }

float Scale9Sprite::getScaleY() const { return _flippedY ? -Node::getScaleY() : Node::getScaleY(); }

void Scale9Sprite::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    // Z has no flip flag and is passed through unchanged.
    Node::setScaleZ(scale);
}

void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// Only the x scale is reported, even when x and y differ.
float Scale9Sprite::getScale() const { return getScaleX(); }

// Lifecycle: the slices follow the node.

void Scale9Sprite::onEnter() {
    // For script type 2, a true result from the script engine ends onEnter here; neither the
    // node's nor the slices' onEnter runs.
    if (_scriptType == 2 && ScriptEngineManager::sendNodeEventUnlessFromScript(this, 0)) return;
    Node::onEnter();
    // The slices are reached only through _sliceList, so each lifecycle call is forwarded by hand.
    for (Sprite* slice : _sliceList) slice->onEnter();
}

void Scale9Sprite::onEnterTransitionFinished() {
    Node::onEnterTransitionFinished();
    for (Sprite* slice : _sliceList) slice->onEnterTransitionFinished();
}

void Scale9Sprite::onExit() {
    Node::onExit();
    for (Sprite* slice : _sliceList) slice->onExit();
}

void Scale9Sprite::onExitTransitionStarted() {
    Node::onExitTransitionStarted();
    for (Sprite* slice : _sliceList) slice->onExitTransitionStarted();
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    for (Sprite* slice : _sliceList) slice->cleanup();
}

void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_scale9Image) _scale9Image->setCameraMask(mask, applyChildren);
    // Slices always pass the mask on, whatever applyChildren says.
    for (Sprite* slice : _sliceList) slice->setCameraMask(mask, true);
}

// Layout and drawing

void Scale9Sprite::layoutSlices() {
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const float left = _topLeftSize.width;
    const float bottom = _bottomRightSize.height;
    // Insets whose centre cell has no width or height cannot stretch: the
    // centre row or column then takes no room.
    const float sx = _centerSize.width > 0.0f
                         ? (w - _topLeftSize.width - _bottomRightSize.width) / _centerSize.width
                         : 0.0f;
    const float sy = _centerSize.height > 0.0f
                         ? (h - _topLeftSize.height - _bottomRightSize.height) / _centerSize.height
                         : 0.0f;
    const float cw = sx * _centerSize.width;
    const float ch = sy * _centerSize.height;
    // The clipping offset grows with the centre so that the edges stay aligned with the stretched
    // centre.
    const float ox = sx * _centerOffset.x;
    const float oy = sy * _centerOffset.y;

    auto place = [](Sprite* s, const Vec2& anchor, const Vec2& position) {
        if (!s) return;
        s->setAnchorPoint(anchor);
        s->setPosition(position);
    };
    // Only the centre scales on both axes; each corner keeps its size and is anchored at the grid
    // point where it meets the centre.
    if (Sprite* centre = _slices[CENTRE]) centre->setScale(sx, sy);
    place(_slices[BOTTOM_LEFT], Vec2(1, 1), Vec2(left, bottom));
    place(_slices[BOTTOM_RIGHT], Vec2(0, 1), Vec2(left + cw, bottom));
    place(_slices[TOP_LEFT], Vec2(1, 0), Vec2(left, bottom + ch));
    place(_slices[TOP_RIGHT], Vec2(0, 0), Vec2(left + cw, bottom + ch));
    place(_slices[LEFT], Vec2(1, 0.5f), Vec2(left, bottom + ch / 2 + oy));
    if (_slices[LEFT]) _slices[LEFT]->setScaleY(sy);
    place(_slices[RIGHT], Vec2(0, 0.5f), Vec2(left + cw, bottom + ch / 2 + oy));
    if (_slices[RIGHT]) _slices[RIGHT]->setScaleY(sy);
    place(_slices[TOP], Vec2(0.5f, 0), Vec2(left + cw / 2 + ox, bottom + ch));
    if (_slices[TOP]) _slices[TOP]->setScaleX(sx);
    place(_slices[BOTTOM], Vec2(0.5f, 1), Vec2(left + cw / 2 + ox, bottom));
    if (_slices[BOTTOM]) _slices[BOTTOM]->setScaleX(sx);
    place(_slices[CENTRE], Vec2(0.5f, 0.5f), Vec2(left + cw / 2 + ox, bottom + ch / 2 + oy));

    if (_scale9Image) {
        const Vec2& anchor = _scale9Image->getAnchorPoint();
        // Puts the image's anchor point at the same fraction of the content size.
        _scale9Image->setPosition(Vec2(w * anchor.x, h * anchor.y));
    }
}

void Scale9Sprite::refreshSlices() {
    if (_positionsAreDirty) {
        layoutSlices();
        _positionsAreDirty = false;
    }
    if (_sliceListUnsorted) {
        // A stable sort, so slices whose comparison is equal keep their creation order.
        std::stable_sort(_sliceList.begin(), _sliceList.end(),
                         [](Sprite* a, Sprite* b) { return Node::nodeComparisonLess(a, b); });
        _sliceListUnsorted = false;
    }
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An invisible node also skips refreshSlices, so pending layout waits until it is shown.
    if (!_visible) return;

    const uint32_t flags = updateTransformFlags(parentTransform, parentFlags);
    _director->pushMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Drawing order: children with negative z, then slices (or the image) with negative z, then
    // this node's own draw, then the remaining slices or image, then the remaining children.
    sortAllChildren();
    refreshSlices();

    std::size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }

    std::size_t j = 0;
    bool imageDrawn = false;
    if (_scale9Enabled) {
        for (; j < _sliceList.size(); ++j) {
            Sprite* slice = _sliceList.at(j);
            if (slice->getLocalZOrder() >= 0) break;
            slice->visit(renderer, _modelViewTransform, flags);
        }
    } else if (_scale9Image && _scale9Image->getLocalZOrder() < 0) {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
        // Prevents the image from being drawn a second time in the later pass.
        imageDrawn = true;
    }

    if (isSeenByVisitingCamera()) draw(renderer, _modelViewTransform, flags);

    if (_scale9Enabled) {
        for (; j < _sliceList.size(); ++j) _sliceList.at(j)->visit(renderer, _modelViewTransform, flags);
    } else if (_scale9Image && !imageDrawn) {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }

    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    // Balances the push above on every path past the visibility check.
    _director->popMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// Colour and opacity reach the pieces whatever the cascade flags.

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    // For example, real 128 under parent 128 gives 128*128/255 = 64.25, which truncates to 64. The
    // image and slices always receive it; children receive it only when cascading is on.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_scale9Image) _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    for (Sprite* slice : _sliceList) slice->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Scale9Sprite::updateDisplayedColor(const ColorRGB& parentColor) {
    // Each channel is scaled the same way as opacity, with truncation.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_scale9Image) _scale9Image->updateDisplayedColor(_displayedColor);
    for (Sprite* slice : _sliceList) slice->updateDisplayedColor(_displayedColor);
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Scale9Sprite::disableCascadeColor() {
    // Only the children, slices and image are reset to white; this node's own displayed colour is
    // left as it is.
    for (Node* child : _children) child->updateDisplayedColor(ColorRGB::WHITE);
    for (Sprite* slice : _sliceList) slice->updateDisplayedColor(ColorRGB::WHITE);
    if (_scale9Image) _scale9Image->updateDisplayedColor(ColorRGB::WHITE);
}

void Scale9Sprite::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    // Children and slices are reset to full opacity, and this node shows its own opacity unscaled.
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Sprite* slice : _sliceList) slice->updateDisplayedOpacity(255);
}

}  // namespace ui
}  // namespace tessel

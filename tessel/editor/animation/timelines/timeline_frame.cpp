/*
 * Implements the key-frame kinds, each of which drives one node property. enterFrame sets the
 * frame's own value and, if the frame tweens, records deltas towards the next key frame of the
 * same kind. apply then eases the percent and hands it to applyEased, which adds delta times
 * percent. clone copies the kind's values and then the common fields, leaving the copy unbound.
 * Event frames fire through the track's action timeline, and inner action frames drive the nested
 * action timeline found on the node.
 */
#include "tessel/editor/animation/timelines/timeline_frame.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "tessel/content/tween_function.h"
#include "tessel/editor/animation/timelines/action_timeline.h"
#include "tessel/editor/animation/timelines/timeline.h"
#include "tessel/scene/node.h"
#include "tessel/scene/sprite.h"
#include "tessel/scene/sprite_frame_cache.h"

namespace studio {
namespace timeline {

namespace {

template <typename T>
T* createFrame() {
    // Returns an autoreleased frame, or null when allocation fails.
    T* frame = new (std::nothrow) T();
    if (frame) frame->autorelease();
    return frame;
}

// The next key frame as the entered frame's kind; a track that mixes kinds
// tweens towards the entered frame itself, which holds its value.
template <typename T>
const T* sameKind(Frame* next, const T* self) {
    // A position frame followed by a scale frame therefore gets zero deltas and holds its
    // position.
    const T* same = dynamic_cast<const T*>(next);
    return same ? same : self;
}

// An eased curve may overshoot (back, elastic): the byte saturates rather
// than wrapping around.
uint8_t byteOf(float value) {
    // For example, 260.3 becomes 255 and -4 becomes 0.
    const float clamped = std::min(std::max(value, 0.0f), 255.0f);
    return static_cast<uint8_t>(static_cast<int32_t>(clamped));
}

}  // namespace

// Frame

void Frame::apply(float percent) {
    // A frame without a tween keeps the value that enterFrame set for its whole interval.
    if (!_tween) return;
    // For tween types 0 and 10000, the percent goes to applyEased unchanged.
    if (_tweenType != 0 && _tweenType != 10000) percent = easePercent(percent);
    applyEased(percent);
}

// The list form counts a list too short for the curve as none, so a custom
// curve with fewer than eight values never reads past it.
float Frame::easePercent(float percent) { return tessel::easeByTweenType(percent, _tweenType, _easingParameters); }

void Frame::raiseEvent() {
    // Nothing is raised unless the frame is on a track that has an action timeline.
    if (_timeline && _timeline->getActionTimeline()) _timeline->getActionTimeline()->dispatchFrameEvent(this);
}

void Frame::copyCommonFrom(const Frame* source) {
    // The node and track pointers are not copied, so a clone stays unbound until it is added and
    // given a node.
    _frameIndex = source->_frameIndex;
    _tween = source->_tween;
    _tweenType = source->_tweenType;
    _easingParameters = source->_easingParameters;
}

// VisibleFrame

VisibleFrame* VisibleFrame::create() { return createFrame<VisibleFrame>(); }

void VisibleFrame::enterFrame(Frame*, int) {
    if (_node) _node->setVisible(_visible);
}

Frame* VisibleFrame::clone() {
    VisibleFrame* frame = create();
    if (!frame) return nullptr;
    frame->setVisible(_visible);
    frame->copyCommonFrom(this);
    return frame;
}

// TextureFrame

TextureFrame* TextureFrame::create() { return createFrame<TextureFrame>(); }

void TextureFrame::setNode(tessel::Node* node) {
    Frame::setNode(node);
    // The cast is null for a node that is not a Sprite, and enterFrame then does nothing.
    _sprite = dynamic_cast<tessel::Sprite*>(node);
}

void TextureFrame::enterFrame(Frame*, int) {
    if (!_sprite) return;
    // A new texture may change the sprite's blending; the editor's choice stays.
    const tessel::BlendFunc blend = _sprite->getBlendFunc();
    tessel::SpriteFrameCache* cache = tessel::SpriteFrameCache::getInstance();
    // A name found in the sprite-frame cache is used as a sprite frame. Otherwise it is loaded as
    // a texture file.
    if (tessel::SpriteFrame* spriteFrame = cache ? cache->getFrame(_textureName) : nullptr) {
        _sprite->setFrame(spriteFrame);
    } else {
        _sprite->setTextureFile(_textureName);
    }
    // The blend function is written back only when the texture change altered it.
    if (_sprite->getBlendFunc() != blend) _sprite->setBlendFunc(blend);
}

Frame* TextureFrame::clone() {
    TextureFrame* frame = create();
    if (!frame) return nullptr;
    frame->setTextureName(_textureName);
    frame->copyCommonFrom(this);
    return frame;
}

// RotationSkewFrame

RotationSkewFrame* RotationSkewFrame::create() { return createFrame<RotationSkewFrame>(); }

void RotationSkewFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    if (_tween) {
        // Worked case: skewX 0 with next 90 gives delta 90, and at percent 0.5 applyEased sets 45.
        const auto* next = sameKind<SkewFrame>(nextFrame, this);
        _deltaX = next->getSkewX() - _skewX;
        _deltaY = next->getSkewY() - _skewY;
    }
}

void RotationSkewFrame::applyEased(float percent) {
    // Zero deltas leave the node as enterFrame set it, without writing again.
    if (!_node || (_deltaX == 0.0f && _deltaY == 0.0f)) return;
    _node->setRotationSkewX(_skewX + _deltaX * percent);
    _node->setRotationSkewY(_skewY + _deltaY * percent);
}

Frame* RotationSkewFrame::clone() {
    RotationSkewFrame* frame = create();
    if (!frame) return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyCommonFrom(this);
    return frame;
}

// PositionFrame

PositionFrame* PositionFrame::create() { return createFrame<PositionFrame>(); }

void PositionFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setPosition(_position);
    if (_tween) {
        const auto* next = sameKind(nextFrame, this);
        // Worked case: from (0, 0) towards (100, 50), at percent 0.25 applyEased sets (25, 12.5).
        _deltaX = next->_position.x - _position.x;
        _deltaY = next->_position.y - _position.y;
    }
}

void PositionFrame::applyEased(float percent) {
    if (!_node || (_deltaX == 0.0f && _deltaY == 0.0f)) return;
    _node->setPosition(tessel::Vec2(_position.x + _deltaX * percent, _position.y + _deltaY * percent));
}

Frame* PositionFrame::clone() {
    PositionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setPosition(_position);
    frame->copyCommonFrom(this);
    return frame;
}

// ScaleFrame

ScaleFrame* ScaleFrame::create() { return createFrame<ScaleFrame>(); }

void ScaleFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (_tween) {
        const auto* next = sameKind(nextFrame, this);
        _deltaX = next->_scaleX - _scaleX;
        _deltaY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::applyEased(float percent) {
    if (!_node || (_deltaX == 0.0f && _deltaY == 0.0f)) return;
    _node->setScaleX(_scaleX + _deltaX * percent);
    _node->setScaleY(_scaleY + _deltaY * percent);
}

Frame* ScaleFrame::clone() {
    ScaleFrame* frame = create();
    if (!frame) return nullptr;
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->copyCommonFrom(this);
    return frame;
}

// AnchorPointFrame

AnchorPointFrame* AnchorPointFrame::create() { return createFrame<AnchorPointFrame>(); }

void AnchorPointFrame::enterFrame(Frame*, int) {
    if (_node) _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone() {
    AnchorPointFrame* frame = create();
    if (!frame) return nullptr;
    frame->setAnchorPoint(_anchorPoint);
    frame->copyCommonFrom(this);
    return frame;
}

// InnerActionFrame

InnerActionFrame* InnerActionFrame::create() { return createFrame<InnerActionFrame>(); }

void InnerActionFrame::setStartFrameIndex(int index) {
    // The index setters and the name setter each throw unless the use-name flag fits, so the flag
    // must be set before the values.
    if (_useAnimationName) throw std::logic_error("InnerActionFrame: start index set while playing by name");
    _startFrameIndex = index;
}

void InnerActionFrame::setEndFrameIndex(int index) {
    if (_useAnimationName) throw std::logic_error("InnerActionFrame: end index set while playing by name");
    _endFrameIndex = index;
}

void InnerActionFrame::setAnimationName(const std::string& name) {
    if (!_useAnimationName) throw std::logic_error("InnerActionFrame: name set while playing by indices");
    _animationName = name;
}

void InnerActionFrame::enterFrame(Frame*, int) {
    if (!_node) return;
    // The inner action is looked up by the node's own tag. A node without such an ActionTimeline
    // is left alone.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (!inner) return;
    if (_innerActionType == HoldFrame) {
        inner->pauseAt(_singleFrameIndex);
        return;
    }
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    if (_useAnimationName) {
        // "-- ALL --" plays the whole inner duration. A name the inner action does not know falls
        // back to the stored indices.
        if (_animationName == "-- ALL --") {
            start = 0;
            end = inner->getDuration();
        } else if (inner->hasAnimationRange(_animationName)) {
            const AnimationRange range = inner->getAnimationRange(_animationName);
            start = range.startFrame;
            end = range.endFrame;
        }
    }
    ActionTimeline* outer = _timeline ? _timeline->getActionTimeline() : nullptr;
    if (!outer) return;
    // The inner animation is cut where the outer one ends. A frame placed
    // beyond the outer end leaves nothing to play, not a negative span.
    const int64_t remaining = std::max<int64_t>(0, int64_t{outer->getDuration()} - int64_t{_frameIndex});
    // Worked case: outer duration 100, frame at 80, inner 0 to 50. remaining is 20, so end becomes
    // 20. For a frame at 120, remaining is 0 and end equals start.
    if (int64_t{end} - int64_t{start} > remaining) end = static_cast<int>(int64_t{start} + remaining);
    // A type other than these two and HoldFrame starts nothing.
    if (_innerActionType == PlayLooped) {
        inner->playFrom(start, end, true);
    } else if (_innerActionType == PlayOnce) {
        inner->playFrom(start, end, false);
    }
}

Frame* InnerActionFrame::clone() {
    InnerActionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setInnerActionType(_innerActionType);
    frame->setSingleFrameIndex(_singleFrameIndex);
    if (_useAnimationName) {
        // The flag is set first; setAnimationName would throw on a frame not yet playing by name.
        frame->setUseAnimationName(true);
        frame->setAnimationName(_animationName);
    } else {
        frame->setStartFrameIndex(_startFrameIndex);
        frame->setEndFrameIndex(_endFrameIndex);
    }
    frame->copyCommonFrom(this);
    return frame;
}

// ColorFrame

ColorFrame* ColorFrame::create() { return createFrame<ColorFrame>(); }

void ColorFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setColor(_color);
    if (_tween) {
        const tessel::ColorRGB& next = sameKind(nextFrame, this)->_color;
        // Deltas are signed, so a channel can fall: red 200 towards 50 gives -150, and at percent
        // 0.5 applyEased sets 125.
        _deltaRed = int32_t{next.r} - int32_t{_color.r};
        _deltaGreen = int32_t{next.g} - int32_t{_color.g};
        _deltaBlue = int32_t{next.b} - int32_t{_color.b};
    }
}

void ColorFrame::applyEased(float percent) {
    if (!_node || (_deltaRed == 0 && _deltaGreen == 0 && _deltaBlue == 0)) return;
    const tessel::ColorRGB color(byteOf(static_cast<float>(_color.r) + static_cast<float>(_deltaRed) * percent),
                                 byteOf(static_cast<float>(_color.g) + static_cast<float>(_deltaGreen) * percent),
                                 byteOf(static_cast<float>(_color.b) + static_cast<float>(_deltaBlue) * percent));
    _node->setColor(color);
}

Frame* ColorFrame::clone() {
    ColorFrame* frame = create();
    if (!frame) return nullptr;
    frame->setColor(_color);
    frame->copyCommonFrom(this);
    return frame;
}

// AlphaFrame

AlphaFrame* AlphaFrame::create() { return createFrame<AlphaFrame>(); }

void AlphaFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setOpacity(_alpha);
    if (_tween) _deltaAlpha = int32_t{sameKind(nextFrame, this)->_alpha} - int32_t{_alpha};
}

void AlphaFrame::applyEased(float percent) {
    // Opacity is written on every apply, even with a zero delta.
    if (!_node) return;
    _node->setOpacity(byteOf(static_cast<float>(_alpha) + static_cast<float>(_deltaAlpha) * percent));
}

Frame* AlphaFrame::clone() {
    AlphaFrame* frame = create();
    if (!frame) return nullptr;
    frame->setAlpha(_alpha);
    frame->copyCommonFrom(this);
    return frame;
}

// EventFrame

EventFrame* EventFrame::create() {
    EventFrame* frame = createFrame<EventFrame>();
    // This flag makes the cursor walk enter the frame when it passes over it in one step.
    if (frame) frame->_enterWhenSkipped = true;
    return frame;
}

void EventFrame::setNode(tessel::Node* node) {
    Frame::setNode(node);
    // The action is taken from the track at the time the node is given. A track with no action yet
    // leaves the frame with none, and enterFrame then does nothing.
    _owningAction = _timeline ? _timeline->getActionTimeline() : nullptr;
}

void EventFrame::enterFrame(Frame*, int currentFrameIndex) {
    if (!_owningAction) return;
    const int index = static_cast<int>(_frameIndex);
    // The event fires only inside the action's start-to-end range (both ends included) and only
    // once the playhead has reached the event. An event at 30 in an action running 0 to 60 fires
    // when entered at 30 or later, but not at 25.
    if (index >= _owningAction->getStartFrame() && index <= _owningAction->getEndFrame() &&
        index <= currentFrameIndex) {
        raiseEvent();
    }
}

Frame* EventFrame::clone() {
    EventFrame* frame = create();
    if (!frame) return nullptr;
    frame->setEvent(_eventName);
    frame->copyCommonFrom(this);
    return frame;
}

// ZOrderFrame

ZOrderFrame* ZOrderFrame::create() { return createFrame<ZOrderFrame>(); }

void ZOrderFrame::enterFrame(Frame*, int) {
    if (_node) _node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone() {
    ZOrderFrame* frame = create();
    if (!frame) return nullptr;
    frame->setZOrder(_zOrder);
    frame->copyCommonFrom(this);
    return frame;
}

}  // namespace timeline
}  // namespace studio

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/color.h"
#include "tessel/math/vec2.h"

namespace tessel {
class Node;
class Sprite;
}  // namespace tessel

namespace studio {
namespace timeline {

class ActionTimeline;
class Timeline;

// A key frame: the value of one node property at one frame index (frames of
// 1/60 s). Its track enters it when the playhead reaches it and, while the
// playhead lies between it and the next key frame, applies the eased percent
// of that interval. Frames act on nothing until their track is bound.
class Frame : public tessel::Ref {
public:
    ~Frame() override = default;

    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    virtual void setNode(tessel::Node* node) { _node = node; }
    virtual tessel::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    virtual void setTweenType(int tweenType) { _tweenType = tweenType; }
    virtual int getTweenType() const { return _tweenType; }
    virtual void setEasingParameters(const std::vector<float>& parameters) { _easingParameters = parameters; }
    virtual const std::vector<float>& getEasingParameters() const { return _easingParameters; }
    virtual bool isEnterWhenSkipped() const { return _enterWhenSkipped; }

    // Puts the frame's value on the node; `nextFrame` is the following key
    // frame of the track (the frame itself when it is the last).
    virtual void enterFrame(Frame* nextFrame, int currentFrameIndex) = 0;
    // Interpolates towards the next key frame; percent 0 is this frame.
    virtual void apply(float percent);
    // A new unbound frame of the same kind and values.
    virtual Frame* clone() = 0;

protected:
    Frame() = default;

    virtual void applyEased(float /*percent*/) {}
    virtual float easePercent(float percent);
    virtual void raiseEvent();
    virtual void copyCommonFrom(const Frame* source);

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenSkipped = false;
    int _tweenType = 0;
    std::vector<float> _easingParameters;
    Timeline* _timeline = nullptr;  // not owned
    tessel::Node* _node = nullptr;  // not owned
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();

    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

    // Keeps the node as the sprite to change when it is one.
    void setNode(tessel::Node* node) override;
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    tessel::Sprite* _sprite = nullptr;  // not owned
    std::string _textureName;
};

// Holds two angles and their change towards the next frame; only its
// rotation-skew kind is ever made.
class SkewFrame : public Frame {
public:
    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }

protected:
    SkewFrame() = default;

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyEased(float percent) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();

    void setPosition(const tessel::Vec2& position) { _position = position; }
    const tessel::Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyEased(float percent) override;

private:
    tessel::Vec2 _position;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();

    void setScale(float scale) {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyEased(float percent) override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();

    void setAnchorPoint(const tessel::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    const tessel::Vec2& getAnchorPoint() const { return _anchorPoint; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    tessel::Vec2 _anchorPoint{0.5f, 0.5f};
};

enum InnerActionType { PlayLooped = 0, PlayOnce = 1, HoldFrame = 2 };

// Plays the timeline action running on a nested scene node: holds it on one
// frame, or plays a range of it (by indices or by a range name).
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();

    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    void setSingleFrameIndex(int index) { _singleFrameIndex = index; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    void setUseAnimationName(bool use) { _useAnimationName = use; }
    bool isUseAnimationName() const { return _useAnimationName; }
    // The range setters belong to one mode each; calling one in the other
    // mode is a programming error and throws std::logic_error.
    void setStartFrameIndex(int index);
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int index);
    int getEndFrameIndex() const { return _endFrameIndex; }
    void setAnimationName(const std::string& name);
    const std::string& getAnimationName() const { return _animationName; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    int _innerActionType = HoldFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _useAnimationName = false;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();

    void setColor(const tessel::ColorRGB& color) { _color = color; }
    const tessel::ColorRGB& getColor() const { return _color; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyEased(float percent) override;

private:
    tessel::ColorRGB _color{255, 255, 255};
    int32_t _deltaRed = 0;
    int32_t _deltaGreen = 0;
    int32_t _deltaBlue = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();

    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyEased(float percent) override;

private:
    uint8_t _alpha = 255;
    int32_t _deltaAlpha = 0;
};

// Raises a named event through its track's action when entered within the
// action's play range; entered even when a large time step jumps over it.
class EventFrame : public Frame {
public:
    static EventFrame* create();

    void setEvent(const std::string& eventName) { _eventName = eventName; }
    const std::string& getEvent() const { return _eventName; }
    ActionTimeline* getOwningAction() const { return _owningAction; }
    // The track's action stops being this frame's owner (it is going, or the
    // track left it).
    void forgetOwningAction() { _owningAction = nullptr; }

    // Also takes the owning action from the frame's track.
    void setNode(tessel::Node* node) override;
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    std::string _eventName;
    ActionTimeline* _owningAction = nullptr;  // not owned
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();

    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    int _zOrder = 0;
};

}  // namespace timeline
}  // namespace studio

#pragma once

#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/color.h"
#include "tessel/math/vec2.h"

namespace tessel {
class ActionInterval;
}

namespace studio {

// A key frame of an editor action list: it turns itself into an ordinary
// timed action towards its value over a duration the caller gives, wrapped in
// the easing its code names.
class ActionFrame : public tessel::Ref {
public:
    ~ActionFrame() override = default;

    // The base has no action of its own: it logs and gives null.
    virtual tessel::ActionInterval* getAction(float duration);
    // From a source frame; only rotations use it (a rotate-by the difference).
    virtual tessel::ActionInterval* getAction(float duration, ActionFrame* sourceFrame);
    virtual void setEasingParameters(const std::vector<float>& parameters) { _easingParameters = parameters; }
    // The action wrapped by the curve of the easing code; null stays null.
    virtual tessel::ActionInterval* getEasingAction(tessel::ActionInterval* action);

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }
    const std::vector<float>& getEasingParameters() const { return _easingParameters; }

protected:
    ActionFrame() = default;

private:
    int _frameIndex = 0;
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    static ActionMoveFrame* create();
    void setPosition(const tessel::Vec2& position) { _position = position; }
    const tessel::Vec2& getPosition() const { return _position; }
    tessel::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    tessel::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    static ActionScaleFrame* create();
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }
    tessel::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    static ActionRotationFrame* create();
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    tessel::ActionInterval* getAction(float duration) override;
    tessel::ActionInterval* getAction(float duration, ActionFrame* sourceFrame) override;

private:
    float _rotation = 0.0f;
};

class ActionFadeFrame : public ActionFrame {
public:
    static ActionFadeFrame* create();
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    float getOpacity() const { return _opacity; }
    tessel::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    float _opacity = 255.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    static ActionTintFrame* create();
    void setColor(const tessel::ColorRGB& color) { _color = color; }
    const tessel::ColorRGB& getColor() const { return _color; }
    tessel::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

private:
    tessel::ColorRGB _color{255, 255, 255};
};

}  // namespace studio

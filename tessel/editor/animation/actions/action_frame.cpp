/*
 * Turns editor key frames into timed actions. Each frame kind's getAction builds an absolute "to"
 * action (move, scale, rotate, fade or tint) towards the frame's own value over the duration the
 * caller gives. It then passes that action through getEasingAction, which wraps it in the easing
 * class that matches the frame's easing code. Code -1 uses a Bezier curve built from four
 * parameters, and code 11 uses the local quartic ease-out class. Only rotation frames use a source
 * frame, to build a relative rotation. Frames come from createFrame already autoreleased, so any
 * holder must retain them.
 */
#include "tessel/editor/animation/actions/action_frame.h"

#include <new>

#include "tessel/content/action_ease.h"
#include "tessel/content/action_property_fade.h"
#include "tessel/content/action_property_move.h"
#include "tessel/content/action_property_rotate.h"
#include "tessel/content/action_property_scale.h"
#include "tessel/content/action_property_tint.h"
#include "tessel/content/tween_function.h"
#include "tessel/core/log.h"

namespace studio {

namespace {

using tessel::ActionInterval;

// The quartic ease-out, 1 - (t - 1)^4: the curve of tween code 11, which the
// easing actions have no class for.
class EaseQuarticOut : public tessel::ActionEase {
public:
    // On success the action is autoreleased and the caller must retain it to keep it. If
    // initWithInner fails, the object is released at once because nothing else owns it yet.
    static EaseQuarticOut* create(ActionInterval* inner) {
        auto* action = new (std::nothrow) EaseQuarticOut();
        if (!action) return nullptr;
        if (!action->initWithInner(inner)) {
            action->release();
            return nullptr;
        }
        action->autorelease();
        return action;
    }
    // Clones the inner action and wraps the copy in a new ease. Without an inner action there is
    // nothing to clone, so this gives null.
    EaseQuarticOut* clone() const override { return _inner ? create(_inner->clone()) : nullptr; }
    // The mirror of a quartic ease-out is the quartic ease-in over the reversed inner action.
    tessel::ActionEase* reverse() const override {
        return _inner ? tessel::EaseQuarticActionIn::create(_inner->reverse()) : nullptr;
    }
    // Reshapes time before the inner action sees it. By the curve above, t = 0.5 becomes 1 -
    // 0.0625 = 0.9375, so the inner action is nearly finished halfway through.
    void update(float t) override { _inner->update(tessel::easeByTweenType(t, 11, nullptr)); }

private:
    // Private, so the only way to build one is create, which always attaches an inner action.
    EaseQuarticOut() = default;
};

// Gives null when allocation fails. Otherwise the frame is autoreleased, matching the create
// functions of the frame classes.
template <typename T>
T* createFrame() {
    T* frame = new (std::nothrow) T();
    if (frame) frame->autorelease();
    return frame;
}

}  // namespace

// Frame kinds that do not override this log the message and yield no action.
ActionInterval* ActionFrame::getAction(float) {
    tessel::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Ignores the source frame and falls back to the absolute action. Only rotation frames override
// this form.
ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) { return getAction(duration); }

// A null action comes back as null. Code 0 and any code without a case return the action
// unwrapped.
ActionInterval* ActionFrame::getEasingAction(ActionInterval* action) {
    if (!action) return nullptr;
    switch (_easingType) {
        case -1: {
            // The curve needs four values; fewer leave the action as it is.
            if (_easingParameters.size() < 4) return action;
            tessel::EaseBezierAction* bezier = tessel::EaseBezierAction::create(action);
            if (bezier) {
                bezier->setControlValues(_easingParameters[0], _easingParameters[1], _easingParameters[2],
                                         _easingParameters[3]);
            }
            // If the Bezier wrapper cannot be created, this gives null rather than the bare
            // action.
            return bezier;
        }
        case 1: return tessel::EaseSineIn::create(action);
        case 2: return tessel::EaseSineOut::create(action);
        case 3: return tessel::EaseSineInOut::create(action);
        case 4: return tessel::EaseQuadraticActionIn::create(action);
        case 5: return tessel::EaseQuadraticActionOut::create(action);
        case 6: return tessel::EaseQuadraticActionInOut::create(action);
        case 7: return tessel::EaseCubicActionIn::create(action);
        case 8: return tessel::EaseCubicActionOut::create(action);
        case 9: return tessel::EaseCubicActionInOut::create(action);
        case 10: return tessel::EaseQuarticActionIn::create(action);
        // The local class from above, since the library has no quartic ease-out.
        case 11: return EaseQuarticOut::create(action);
        case 12: return tessel::EaseQuarticActionInOut::create(action);
        case 13: return tessel::EaseQuinticActionIn::create(action);
        case 14: return tessel::EaseQuinticActionOut::create(action);
        case 15: return tessel::EaseQuinticActionInOut::create(action);
        case 16: return tessel::EaseExponentialIn::create(action);
        case 17: return tessel::EaseExponentialOut::create(action);
        case 18: return tessel::EaseExponentialInOut::create(action);
        case 19: return tessel::EaseCircleActionIn::create(action);
        case 20: return tessel::EaseCircleActionOut::create(action);
        case 21: return tessel::EaseCircleActionInOut::create(action);
        case 22: return tessel::EaseElasticIn::create(action);
        case 23: return tessel::EaseElasticOut::create(action);
        case 24: return tessel::EaseElasticInOut::create(action);
        case 25: return tessel::EaseBackIn::create(action);
        case 26: return tessel::EaseBackOut::create(action);
        case 27: return tessel::EaseBackInOut::create(action);
        case 28: return tessel::EaseBounceIn::create(action);
        case 29: return tessel::EaseBounceOut::create(action);
        case 30: return tessel::EaseBounceInOut::create(action);
        // Covers 0, negative codes other than -1, and codes above 30.
        default: return action;
    }
}

ActionMoveFrame* ActionMoveFrame::create() { return createFrame<ActionMoveFrame>(); }

// MoveTo is absolute, so the step ends at this frame's position wherever the node starts.
ActionInterval* ActionMoveFrame::getAction(float duration) {
    return getEasingAction(tessel::MoveTo::create(duration, _position));
}

ActionScaleFrame* ActionScaleFrame::create() { return createFrame<ActionScaleFrame>(); }

ActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(tessel::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionRotationFrame* ActionRotationFrame::create() { return createFrame<ActionRotationFrame>(); }

ActionInterval* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(tessel::RotateTo::create(duration, _rotation));
}

// With a rotation source this rotates by the difference: source 30 and this frame 90 give a
// rotate-by of 60 from the node's current angle. A null source, or a source of another kind, falls
// back to the absolute rotate-to.
ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* sourceFrame) {
    auto* source = dynamic_cast<ActionRotationFrame*>(sourceFrame);
    if (!source) return getAction(duration);
    return getEasingAction(tessel::RotateBy::create(duration, _rotation - source->_rotation));
}

ActionFadeFrame* ActionFadeFrame::create() { return createFrame<ActionFadeFrame>(); }

ActionInterval* ActionFadeFrame::getAction(float duration) {
    // The cast to uint8_t keeps only the low eight bits, so an opacity set as 300 becomes 44.
    return getEasingAction(tessel::FadeTo::create(duration, static_cast<uint8_t>(static_cast<int>(_opacity))));
}

ActionTintFrame* ActionTintFrame::create() { return createFrame<ActionTintFrame>(); }

ActionInterval* ActionTintFrame::getAction(float duration) {
    return getEasingAction(tessel::TintTo::create(duration, _color.r, _color.g, _color.b));
}

}  // namespace studio

#pragma once

#include <unordered_map>

#include "tessel/3d/animation3d.h"
#include "tessel/content/action_interval.h"

namespace tessel {

class Bone3D;
class Node;
class Skeleton3D;
class Sprite3D;

enum class Animate3DState : int { FADE_IN = 0, FADE_OUT = 1, RUNNING = 2 };
enum class Animate3DQuality : int { QUALITY_NONE = 0, QUALITY_LOW = 1, QUALITY_HIGH = 2 };

// Plays an animation on a node: the bones of a 3D sprite's skeleton by blend
// states, or named descendants of any node by their additional transform.
// A second animation started on a node that plays one cross-fades with it
// over getTransitionTime() seconds of animation time.
class Animate3D : public ActionInterval {
public:
    static Animate3D* create(Animation3D* animation);
    ~Animate3D() override;

    bool initWithAnimation(Animation3D* animation);

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Animation3D* getAnimation() const { return _animation; }
    float getWeight() const { return _weight; }
    void setWeight(float weight) { _weight = weight; }
    Animate3DState getState() const { return _state; }
    Animate3DQuality getQuality() const { return _quality; }
    bool getPlayBack() const { return _playReverse; }

    static float getTransitionTime() { return s_transTime; }
    // Forgets which animations run, fade in or fade out on which nodes.
    static void clearTransitions();

protected:
    Animate3D() = default;

    // Binds every curve of the animation to a bone of the target's skeleton
    // or to a named node under the target.
    void bindCurves();
    void releaseBindings();

    Animate3DState _state = Animate3DState::RUNNING;
    Animation3D* _animation = nullptr;
    float _absSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;
    float _last = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    float _originInterval = 0.0f;
    EvaluateType _translateEvaluate = EvaluateType::LINEAR;
    EvaluateType _rotEvaluate = EvaluateType::QUAT_SLERP;
    EvaluateType _scaleEvaluate = EvaluateType::LINEAR;
    Animate3DQuality _quality = Animate3DQuality::QUALITY_HIGH;
    // The bones belong to _skeleton, which is held so that none of them is
    // freed while bound; a sprite that swaps its skeleton is bound again.
    std::unordered_map<Bone3D*, const Animation3D::Curves*> _boneCurves;
    Skeleton3D* _skeleton = nullptr;  // retained
    Sprite3D* _sprite = nullptr;      // the target, when it is a 3D sprite
    // Retained: a node removed from the target stays valid to write to.
    std::unordered_map<Node*, const Animation3D::Curves*> _nodeCurves;

    static constexpr float s_transTime = 0.1f;
};

}  // namespace tessel

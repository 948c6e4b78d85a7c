/*
 * Plays a 3D animation as an interval action. On start, bindCurves ties each curve either to a
 * bone of the target sprite's retained skeleton or to a retained named node under the target. Each
 * update then evaluates the curves at the mapped time and writes bone blend values or an
 * additional transform. A process-wide table keyed by target node records which action runs, fades
 * in and fades out. A second action started on a busy node fades the old one out and itself in
 * over s_transTime of animation time; stop and the destructor take actions out of the table.
 */
#include "tessel/3d/animate3d.h"

#include <new>
#include <vector>

#include "tessel/3d/skeleton3d.h"
#include "tessel/3d/sprite3d.h"
#include "tessel/core/configuration.h"
#include "tessel/core/reset_purges.h"
#include "tessel/scene/node.h"

namespace tessel {
namespace {

// Per target node: the animation running on it, the one fading in, the one
// fading out. Not retained: an action leaves them when it stops or dies.
struct Transitions {
    std::unordered_map<Node*, Animate3D*> fadeIn;
    std::unordered_map<Node*, Animate3D*> fadeOut;
    std::unordered_map<Node*, Animate3D*> running;
};

// Built on first use and never deleted; building it is also what registers clearTransitions as a
// reset purge, so that happens once.
Transitions& transitions() {
    static Transitions* t = [] {
        registerResetPurge(&Animate3D::clearTransitions);
        auto* made = new Transitions();
        made->fadeIn.max_load_factor(1.0f);
        made->fadeOut.max_load_factor(1.0f);
        made->running.max_load_factor(1.0f);
        return made;
    }();
    return *t;
}

// Matches by value, so the action is removed under whatever node it is keyed; erase hands back the
// next iterator, keeping the walk valid.
void eraseAction(std::unordered_map<Node*, Animate3D*>& map, const Animate3D* action) {
    for (auto it = map.begin(); it != map.end();) {
        it = it->second == action ? map.erase(it) : std::next(it);
    }
}

// Depth first, without the call stack.
Node* findChildByNameRecursively(Node* node, const std::string& name) {
    // Children go on the stack reversed so the first child pops first, giving the same visit order
    // as a recursive preorder; the start node itself is not compared.
    std::vector<Node*> stack(node->getChildren().rbegin(), node->getChildren().rend());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->getName() == name) return n;
        const auto& children = n->getChildren();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

}  // namespace

void Animate3D::clearTransitions() {
    Transitions& t = transitions();
    t.fadeIn.clear();
    t.fadeOut.clear();
    t.running.clear();
}

Animate3D* Animate3D::create(Animation3D* animation) {
    // Allocation failure returns null instead of throwing; on success the action is autoreleased.
    auto* action = new (std::nothrow) Animate3D();
    if (!action) return nullptr;
    action->initWithAnimation(animation);
    action->autorelease();
    return action;
}

Animate3D::~Animate3D() {
    // A destroyed action must not stay behind in the transition maps.
    Transitions& t = transitions();
    eraseAction(t.fadeIn, this);
    eraseAction(t.fadeOut, this);
    eraseAction(t.running, this);
    releaseBindings();
    safeRelease(_animation);
}

bool Animate3D::initWithAnimation(Animation3D* animation) {
    setRetained(_animation, animation);
    // A null animation gives a zero duration.
    const float duration = animation ? animation->getDuration() : 0.0f;
    _duration = duration;
    _originInterval = duration;
    _quality = static_cast<Animate3DQuality>(Configuration::getInstance()->getAnimate3DQuality());
    // QUALITY_NONE keeps the default evaluation types, but update returns before evaluating
    // anything.
    if (_quality == Animate3DQuality::QUALITY_LOW) {
        _translateEvaluate = _rotEvaluate = _scaleEvaluate = EvaluateType::NEAR;
    } else if (_quality == Animate3DQuality::QUALITY_HIGH) {
        _translateEvaluate = EvaluateType::LINEAR;
        _rotEvaluate = EvaluateType::QUAT_SLERP;
        _scaleEvaluate = EvaluateType::LINEAR;
    }
    return true;
}

Animate3D* Animate3D::clone() const {
    // Fade state, fade progress and bindings are not copied; startWithTarget sets them.
    Animate3D* copy = create(_animation);
    if (!copy) return nullptr;
    copy->_absSpeed = _absSpeed;
    copy->_weight = _weight;
    copy->_elapsed = _elapsed;
    copy->_start = _start;
    copy->_last = _last;
    copy->_playReverse = _playReverse;
    copy->_duration = _duration;
    copy->_originInterval = _originInterval;
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    if (copy) copy->_playReverse = !copy->_playReverse;
    return copy;
}

void Animate3D::startWithTarget(Node* target) {
    // Must be read before the base call replaces _target.
    const bool changed = target != _target;
    ActionInterval::startWithTarget(target);
    if (!target) return;
    if (changed || (_sprite && _sprite->getSkeleton() != _skeleton)) bindCurves();

    Transitions& t = transitions();
    const auto running = t.running.find(target);
    if (running != t.running.end()) {
        // Restarting the running action on its own target leaves its weight and state untouched.
        if (running->second == this) return;
        Animate3D* previous = running->second;
        // The old action fades out from full weight while this one fades in from zero. It stays
        // the running entry until the fade in completes. A zero _lastTime makes each one's first
        // update only record the time.
        t.fadeOut[target] = previous;
        previous->_state = Animate3DState::FADE_OUT;
        previous->_accTransTime = 0.0f;
        previous->_weight = 1.0f;
        previous->_lastTime = 0.0f;
        t.fadeIn[target] = this;
        _accTransTime = 0.0f;
        _state = Animate3DState::FADE_IN;
        _weight = 0.0f;
        _lastTime = 0.0f;
        return;
    }
    // No running animation on the node: any stale fade-in entry is dropped and this action runs at
    // full weight.
    t.fadeIn.erase(target);
    t.running[target] = this;
    _state = Animate3DState::RUNNING;
    _weight = 1.0f;
}

void Animate3D::releaseBindings() {
    _boneCurves.clear();
    safeReleaseNull(_skeleton);
    _sprite = nullptr;
    // Each node was retained exactly once, when bindCurves inserted it, so one release balances
    // it.
    for (const auto& entry : _nodeCurves) entry.first->release();
    _nodeCurves.clear();
}

void Animate3D::bindCurves() {
    releaseBindings();
    if (!_animation) return;
    _sprite = dynamic_cast<Sprite3D*>(_target);
    setRetained(_skeleton, _sprite ? _sprite->getSkeleton() : nullptr);
    for (const auto& entry : _animation->getBoneCurves()) {
        if (_sprite) {
            // A sprite without a skeleton skips all its curves; a skeleton lacking the named bone
            // falls through to the node search.
            if (!_skeleton) continue;
            if (Bone3D* bone = _skeleton->getBoneByName(entry.first)) {
                _boneCurves[bone] = entry.second.get();
                continue;
            }
        }
        Node* node = _target->getName() == entry.first ? _target : findChildByNameRecursively(_target, entry.first);
        // A node named twice keeps its first curve and is retained only on insertion, matching the
        // single release.
        if (node && _nodeCurves.emplace(node, entry.second.get()).second) node->retain();
    }
}

void Animate3D::stop() {
    Transitions& t = transitions();
    // Erases by target, whichever action is recorded there.
    t.fadeIn.erase(_target);
    t.fadeOut.erase(_target);
    t.running.erase(_target);
    ActionInterval::stop();
}

void Animate3D::update(float t) {
    if (!_target) return;
    // A sprite loaded again has freed the bones bound before.
    if (_sprite && _sprite->getSkeleton() != _skeleton) bindCurves();
    Transitions& maps = transitions();
    if (_state == Animate3DState::FADE_OUT && _lastTime > 0.0f) {
        // Example: duration 2, t from 0.2 to 0.225 adds 0.025 × 2 = 0.05 and gives a weight of
        // 0.05 / 0.1 = 0.5.
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = 1.0f - _accTransTime / s_transTime;
        if (_weight <= 0.0f) {
            _accTransTime = s_transTime;
            _weight = 0.0f;
            // The state stays FADE_OUT, so later updates stop at the weight check below.
            maps.fadeOut.erase(_target);
        }
    } else if (_state == Animate3DState::FADE_IN && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _accTransTime / s_transTime;
        if (_weight >= 1.0f) {
            _accTransTime = s_transTime;
            _weight = 1.0f;
            _state = Animate3DState::RUNNING;
            maps.fadeIn.erase(_target);
            maps.running[_target] = this;
        }
    }
    _lastTime = t;
    // The negated test also returns on a NaN weight.
    if (_quality == Animate3DQuality::QUALITY_NONE || !(_weight > 0.0f)) return;

    // Example: _start 0.2, _last 0.5, t 0.4 gives 0.4; played in reverse it gives 0.2 + 0.6 × 0.5
    // = 0.5.
    const float time = _start + (_playReverse ? 1.0f - t : t) * _last;
    float translation[3];
    float rotation[4];
    float scale[3];
    for (const auto& entry : _boneCurves) {
        const Animation3D::Curves& c = *entry.second;
        if (c.translateCurve) c.translateCurve->evaluate(time, translation, _translateEvaluate);
        if (c.rotCurve) c.rotCurve->evaluate(time, rotation, _rotEvaluate);
        if (c.scaleCurve) c.scaleCurve->evaluate(time, scale, _scaleEvaluate);
        entry.first->setAnimationValue(c.translateCurve ? translation : nullptr, c.rotCurve ? rotation : nullptr,
                                       c.scaleCurve ? scale : nullptr, this, _weight);
    }
    for (const auto& entry : _nodeCurves) {
        const Animation3D::Curves& c = *entry.second;
        // Starts as identity; translation, then rotation, then scale are multiplied in for the
        // curves present.
        Mat4 m;
        if (c.translateCurve) {
            c.translateCurve->evaluate(time, translation, _translateEvaluate);
            m.translate(translation[0], translation[1], translation[2]);
        }
        if (c.rotCurve) {
            c.rotCurve->evaluate(time, rotation, _rotEvaluate);
            m.rotate(Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]));
        }
        if (c.scaleCurve) {
            c.scaleCurve->evaluate(time, scale, _scaleEvaluate);
            m.scale(scale[0], scale[1], scale[2]);
        }
        entry.first->setAdditionalTransform(&m);
    }
}

}  // namespace tessel

/*
 * One widget's animation track. JSON key frames are sorted into per-kind lists (move, scale,
 * rotation, fade, tint), and the track is bound to the widget whose action tag matches under a
 * root. rebuildAction turns each list into a Sequence of steps between neighbouring frames and
 * runs all kinds together in one Spawn. playAction wraps that Spawn in a fresh Sequence and runs
 * it on the target, while updateToTime poses the widget at a given moment without scheduling
 * anything. The widget itself is never retained. A shared TargetWatch component reports whether it
 * still exists, and liveTarget drops the target once the watch has no owner.
 */
#include "tessel/editor/animation/actions/action_node.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/content/action_interval_composite.h"
#include "tessel/core/log.h"
#include "tessel/scene/component.h"
#include "tessel/scene/node.h"
#include "tessel/ui/widget.h"
#include "tessel/ui/widget_helpers.h"

namespace studio {

namespace {

// Gives null for a non-object value or a missing key, so callers can test for presence alone.
const rapidjson::Value* memberOf(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// Getters as the older files are read: a missing or null member gives the
// default.
int intOf(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* v = memberOf(object, key);
    if (!v || !v->IsNumber()) return 0;
    if (v->IsInt()) return v->GetInt();
    const double d = v->GetDouble();
    // Fractions are truncated towards zero, so 2.9 gives 2 and -2.9 gives -2. Doubles outside the
    // int range, and non-numbers, give 0.
    return d > -2147483648.0 && d < 2147483648.0 ? static_cast<int>(d) : 0;
}

float floatOf(const rapidjson::Value& v) { return v.IsNumber() ? static_cast<float>(v.GetDouble()) : 0.0f; }

float floatOf(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* v = memberOf(object, key);
    return v ? floatOf(*v) : 0.0f;
}

// One interval between key frames: frame steps times the unit time.
float spanOf(int from, int to, float unitTime) {
    // The subtraction is widened to 64 bits so that extreme frame ids cannot overflow. Frames 10
    // and 25 with a unit time of 0.1 give a span of 1.5. Frames out of order give a negative span.
    return static_cast<float>(int64_t{to} - int64_t{from}) * unitTime;
}

// Carried by a widget that tracks play on. Its container takes its owner
// away when it lets go of it, which the widget's destruction does, so the
// tracks holding it learn that the widget is gone without holding the widget.
class TargetWatch : public tessel::Component {
public:
    // The watch is found again by this fixed name, so every track bound to the same widget shares
    // one watch.
    static constexpr const char* kName = "__action_track_target";

    // The node's watch, attached now when it has none; null when the name
    // is taken by another component.
    static TargetWatch* of(tessel::Node* node) {
        // When another component holds the name, the cast yields null, a new watch is built, and
        // the add can fail, giving null.
        if (auto* watch = dynamic_cast<TargetWatch*>(node->getComponent(kName))) return watch;
        auto* watch = new (std::nothrow) TargetWatch();
        if (!watch) return nullptr;
        watch->setName(kName);
        watch->autorelease();
        return node->addComponent(watch) ? watch : nullptr;
    }

private:
    TargetWatch() = default;
};

}  // namespace

ActionNode* ActionNode::create() {
    auto* node = new (std::nothrow) ActionNode();
    if (node) node->autorelease();
    return node;
}

// Only what this node retained is released. _target was never retained and is left alone.
ActionNode::~ActionNode() {
    tessel::safeRelease(_action);
    tessel::safeRelease(_actionSpawn);
    tessel::safeRelease(_targetWatch);
}

void ActionNode::addFrame(FrameKind kind, ActionFrame* frame) {
    // A null frame or an out-of-range kind is dropped. Frames keep the order they were added in,
    // and spans and first or last indices are read in that order.
    if (frame && kind >= 0 && kind < kFrameKindCount) _frameLists[kind].pushBack(frame);
}

void ActionNode::addReadFrame(FrameKind kind, ActionFrame* frame, int index, int easing,
                              const std::vector<float>& parameters) {
    // A frame whose create failed arrives here as null and is skipped.
    if (!frame) return;
    frame->setFrameIndex(index);
    frame->setEasingType(easing);
    frame->setEasingParameters(parameters);
    addFrame(kind, frame);
}

void ActionNode::initFromJson(const rapidjson::Value& json, tessel::Ref* root) {
    _actionTag = intOf(json, "ActionTag");
    const rapidjson::Value* frames = memberOf(json, "actionframelist");
    if (frames && frames->IsArray()) {
        for (const rapidjson::Value& frameJson : frames->GetArray()) {
            if (!frameJson.IsObject()) continue;
            const int index = intOf(frameJson, "frameid");
            const int easing = intOf(frameJson, "tweenType");
            std::vector<float> parameters;
            if (const rapidjson::Value* list = memberOf(frameJson, "tweenParameter")) {
                if (list->IsArray()) {
                    for (const rapidjson::Value& value : list->GetArray()) parameters.push_back(floatOf(value));
                }
            }
            auto add = [&](FrameKind kind, ActionFrame* frame) {
                addReadFrame(kind, frame, index, easing, parameters);
            };
            // One frame object may carry several properties: a frame each.
            if (memberOf(frameJson, "positionx")) {
                ActionMoveFrame* frame = ActionMoveFrame::create();
                if (frame) frame->setPosition(tessel::Vec2(floatOf(frameJson, "positionx"), floatOf(frameJson, "positiony")));
                add(kMove, frame);
            }
            if (memberOf(frameJson, "scalex")) {
                ActionScaleFrame* frame = ActionScaleFrame::create();
                if (frame) {
                    frame->setScaleX(floatOf(frameJson, "scalex"));
                    frame->setScaleY(floatOf(frameJson, "scaley"));
                }
                add(kScale, frame);
            }
            if (memberOf(frameJson, "rotation")) {
                ActionRotationFrame* frame = ActionRotationFrame::create();
                if (frame) frame->setRotation(floatOf(frameJson, "rotation"));
                add(kRotation, frame);
            }
            if (memberOf(frameJson, "opacity")) {
                ActionFadeFrame* frame = ActionFadeFrame::create();
                if (frame) frame->setOpacity(intOf(frameJson, "opacity"));
                add(kFade, frame);
            }
            if (memberOf(frameJson, "colorr")) {
                ActionTintFrame* frame = ActionTintFrame::create();
                if (frame) {
                    // Each channel keeps its low byte, so 300 becomes 44.
                    frame->setColor(tessel::ColorRGB(static_cast<uint8_t>(intOf(frameJson, "colorr") & 0xFF),
                                                     static_cast<uint8_t>(intOf(frameJson, "colorg") & 0xFF),
                                                     static_cast<uint8_t>(intOf(frameJson, "colorb") & 0xFF)));
                }
                add(kTint, frame);
            }
        }
    }
    // Binding happens even when no frames were read.
    bindToRoot(root);
}

void ActionNode::bindToRoot(tessel::Ref* root) {
    auto* widget = dynamic_cast<tessel::ui::Widget*>(root);
    // A root that is not a widget, or a tag that matches nothing, leaves any earlier binding
    // unchanged.
    if (!widget) return;
    tessel::ui::Widget* found = tessel::ui::findWidgetByActionTag(widget, _actionTag);
    if (!found) return;
    TargetWatch* watch = TargetWatch::of(found);
    if (!watch) {
        tessel::log("ActionNode: the widget of action tag %d cannot be watched; its track does nothing", _actionTag);
        return;
    }
    // Holding the watch, not the widget, keeps _targetWatch valid after the widget goes away, so
    // its owner can still be checked.
    tessel::setRetained(_targetWatch, static_cast<tessel::Component*>(watch));
    _target = found;
}

tessel::Ref* ActionNode::liveTarget() {
    // A target counts as gone when there is no watch or the watch has lost its owner. The message
    // is logged once, because the target is then cleared.
    if (_target && !(_targetWatch && _targetWatch->getOwner())) {
        tessel::log("ActionNode: the widget of action tag %d is gone; its track does nothing", _actionTag);
        _target = nullptr;
        tessel::safeReleaseNull(_targetWatch);
    }
    return _target;
}

void ActionNode::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    rebuildAction();
}

tessel::Spawn* ActionNode::rebuildAction() {
    // Without a live target, the previous spawn and play action are kept unchanged.
    if (!liveTarget()) return nullptr;
    tessel::Vector<tessel::FiniteTimeAction*> kinds;
    for (const tessel::Vector<ActionFrame*>& frames : _frameLists) {
        tessel::Vector<tessel::FiniteTimeAction*> steps;
        // Each list's first frame only marks a starting point. Frames at 0, 10 and 30 with a unit
        // time of 0.1 give steps of 1.0 and 2.0 seconds, and a single frame gives no step.
        for (size_t i = 1; i < frames.size(); ++i) {
            const float duration = spanOf(frames.at(i - 1)->getFrameIndex(), frames.at(i)->getFrameIndex(), _unitTime);
            if (tessel::ActionInterval* step = frames.at(i)->getAction(duration)) steps.pushBack(step);
        }
        // Kinds with no steps are left out. If every kind is empty, the spawn is null.
        if (steps.empty()) continue;
        if (tessel::Sequence* sequence = tessel::Sequence::create(steps)) kinds.pushBack(sequence);
    }
    tessel::Spawn* spawn = kinds.empty() ? nullptr : tessel::Spawn::create(kinds);
    // The play action wraps the old spawn, so both are dropped before the new spawn takes over.
    tessel::safeReleaseNull(_action);
    tessel::safeReleaseNull(_actionSpawn);
    _actionSpawn = spawn;
    tessel::safeRetain(_actionSpawn);
    return _actionSpawn;
}

void ActionNode::playAction() {
    if (!liveTarget() || !_actionSpawn) return;
    tessel::safeReleaseNull(_action);
    // Each play wraps the spawn in a new one-element Sequence. stopAction and isActionDone
    // therefore refer to the latest play.
    _action = tessel::Sequence::create(tessel::Vector<tessel::FiniteTimeAction*>{_actionSpawn});
    tessel::safeRetain(_action);
    runOnTarget();
}

void ActionNode::runOnTarget() {
    tessel::Node* node = getTargetNode();
    if (node && _action) node->runAction(_action);
}

void ActionNode::stopAction() {
    tessel::Node* node = getTargetNode();
    if (node && _action) node->stopAction(_action);
}

// A track that has never played counts as done.
bool ActionNode::isActionDone() { return !_action || _action->isDone(); }

tessel::Node* ActionNode::getTargetNode() { return dynamic_cast<tessel::Node*>(liveTarget()); }

int ActionNode::getFirstFrameIndex() const {
    // Reads the front of each non-empty list. When every list is empty, the result is 0, not the
    // 99999 starting value.
    int first = 99999;
    bool any = false;
    for (const auto& frames : _frameLists) {
        if (frames.empty()) continue;
        any = true;
        first = std::min(first, frames.front()->getFrameIndex());
    }
    return any ? first : 0;
}

int ActionNode::getLastFrameIndex() const {
    // Mirrors getFirstFrameIndex using the back of each list. When every list is empty, the result
    // is 0, not the -1 starting value.
    int last = -1;
    bool any = false;
    for (const auto& frames : _frameLists) {
        if (frames.empty()) continue;
        any = true;
        last = std::max(last, frames.back()->getFrameIndex());
    }
    return any ? last : 0;
}

// Poses the node without scheduling. The action is started on the node and jumped straight to the
// given fraction, so rotations move by the difference from the source and other kinds move to the
// destination's value.
void ActionNode::applyFrameAt(float duration, float progress, ActionFrame* source, ActionFrame* destination) {
    tessel::ActionInterval* action = destination->getAction(duration, source);
    tessel::Node* node = getTargetNode();
    if (!node || !action) return;
    action->startWithTarget(node);
    action->update(progress);
}

// Each list is searched for its first frame at or after the time. An exact match applies that
// frame fully. A later frame blends from its predecessor, and a time past the last frame leaves
// that kind untouched. The result only reflects the last list that found a frame, and a time
// before a list's first frame sets it to false.
bool ActionNode::updateToTime(float time) {
    bool result = false;
    for (const tessel::Vector<ActionFrame*>& frames : _frameLists) {
        for (size_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            // Exact float equality only matches a time computed the same way, index times unit
            // time. Any other value falls through to the blending branch.
            if (frameTime == time) {
                applyFrameAt(1.0f, 1.0f, nullptr, frame);
                result = true;
                break;
            }
            if (frameTime > time) {
                if (i == 0) {
                    applyFrameAt(1.0f, 1.0f, nullptr, frame);
                    result = false;
                } else {
                    ActionFrame* source = frames.at(i - 1);
                    const float duration = spanOf(source->getFrameIndex(), frame->getFrameIndex(), _unitTime);
                    const float delay = time - static_cast<float>(source->getFrameIndex()) * _unitTime;
                    // The source's state is applied fully first, then blended towards the
                    // destination. Source 10, destination 20, unit time 0.1 and time 1.5 give a
                    // duration of 1.0, a delay of 0.5 and a progress of 0.5.
                    applyFrameAt(duration, 1.0f, nullptr, source);
                    // Key frames without a span between them: the later
                    // one's final state, not a division by zero.
                    const float progress = duration != 0.0f ? delay / duration : 1.0f;
                    // A non-finite progress, as from a negative or tiny span, is treated as the
                    // destination's final state.
                    applyFrameAt(duration, std::isfinite(progress) ? progress : 1.0f, source, frame);
                    result = true;
                }
                break;
            }
        }
    }
    return result;
}

}  // namespace studio

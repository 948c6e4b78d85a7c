/*
 * Drives an action's tracks from the scene loop: step turns each delta, scaled by the time speed,
 * into a time in seconds and a frame index, then walks every track forward to that frame. The
 * playFrom overloads all end in the four-argument one, which sets the play range, resets the clock
 * and seeks every track there; seeking does nothing until startWithTarget has given the action a
 * target. Tracks are kept twice, in insertion order for playback and grouped by action tag for
 * node binding and cloning, and addTimeline and removeTimeline keep both lists in step.
 */
#include "tessel/editor/animation/timelines/action_timeline.h"

#include <cmath>
#include <limits>
#include <new>

#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/scene/node.h"

namespace studio {
namespace timeline {

namespace {

// The frame a time falls in, truncated toward zero; times beyond the int
// range (a huge or infinite speed) saturate instead of overflowing.
int frameAt(double time, float interval) {
    // Example: 0.5 s at the 1/60 interval gives frame 30, and 0.499 s gives 29; a NaN time fails
    // the first comparison and returns the int minimum.
    const double frame = time / static_cast<double>(interval);
    if (!(frame > static_cast<double>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    if (frame >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(frame);
}

// The product is taken in float, like the interval, then widened; frame 60 gives about 1.0 s.
double timeOf(int frame, float interval) { return static_cast<double>(static_cast<float>(frame) * interval); }

}  // namespace

// Recursive, so stack depth grows with the tree's depth; visit runs on each node before its
// children are fetched.
void forEachNodeInTree(tessel::Node* root, const std::function<void(tessel::Node*)>& visit) {
    if (!root) return;
    visit(root);
    for (tessel::Node* child : root->getChildren()) forEachNodeInTree(child, visit);
}

ActionTimeline* ActionTimeline::create() {
    // nothrow new gives null on failure; a failed init deletes the half-built object, and deleting
    // a null pointer does nothing.
    auto* action = new (std::nothrow) ActionTimeline();
    if (action && action->init()) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

ActionTimeline::~ActionTimeline() {
    // Tracks held elsewhere must not reach this action any more.
    for (Timeline* track : _timelines) track->setActionTimeline(nullptr);
}

ActionTimeline* ActionTimeline::clone() const {
    // Play state, the current frame and both callbacks are not copied; the clone keeps create's
    // defaults for them.
    ActionTimeline* action = create();
    if (!action) return nullptr;
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& entry : _timelinesByTag) {
        for (Timeline* track : entry.second) {
            // A track whose clone fails is left out rather than ending the copy.
            if (Timeline* copy = track->clone()) action->addTimeline(copy);
        }
    }
    for (const auto& entry : _animationRanges) action->addAnimationRange(entry.second);
    return action;
}

void ActionTimeline::startWithTarget(tessel::Node* target) {
    Action::startWithTarget(target);
    if (!target) return;
    setTag(target->getTag());
    // Each node under the target that carries extension data is matched by its action tag; when
    // several nodes share a tag, the tracks get setNode once per node in visiting order, the last
    // one visited coming last.
    forEachNodeInTree(target, [this](tessel::Node* node) {
        auto* record = dynamic_cast<ObjectExtensionData*>(node->getUserObject());
        if (!record) return;
        auto found = _timelinesByTag.find(record->getActionTag());
        if (found == _timelinesByTag.end()) return;
        for (Timeline* track : found->second) track->setNode(node);
    });
}

void ActionTimeline::step(float delta) {
    // A zero duration or an action without tracks stays idle even while marked as playing.
    if (!_playing || _timelinesByTag.empty() || _duration == 0) return;
    // Time accumulates in double so long plays keep the small per-frame deltas; the delta times
    // speed product itself is a float.
    _currentTime += static_cast<double>(delta * _timeSpeed);
    const double endTime = timeOf(_endFrame, _frameInterval);
    // Example: an end frame of 60 gives an end time of about 1.0 s; at 0.9 s the current frame is
    // 54 and every track advances to it.
    if (_currentTime < endTime) {
        _currentFrame = frameAt(_currentTime, _frameInterval);
    } else {
        // The callback runs before the play state changes, so isPlaying is still true inside it.
        if (_lastFrameCallback) _lastFrameCallback();
        _playing = _loop;
        if (_loop) {
            // Restarting seeks every track to the start frame and drops the time that overshot the
            // end, so each loop begins exactly on its start frame; the return skips advancing, as
            // the seek already posed the tracks.
            playFrom(_startFrame, _endFrame, true);
            return;
        }
        // The end frame itself, not the frame the float end time truncates
        // to (one less for most ends): its key frames hold the final pose.
        _currentTime = endTime;
        _currentFrame = _endFrame;
    }
    advanceAllToFrame(_currentFrame);
}

void ActionTimeline::playAnimation(const std::string& name, bool loop) {
    auto found = _animationRanges.find(name);
    // An unknown name is ignored and the current play goes on unchanged.
    if (found != _animationRanges.end()) playFrom(found->second.startFrame, found->second.endFrame, loop);
}

// With only a start frame, the play loops up to the action's duration.
void ActionTimeline::playFrom(int startIndex) { playFrom(startIndex, true); }

void ActionTimeline::playFrom(int startIndex, bool loop) { playFrom(startIndex, _duration, loop); }

void ActionTimeline::playFrom(int startIndex, int endIndex, bool loop) {
    playFrom(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::playFrom(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    // The clock restarts at the given current frame, not at startIndex, so a play can begin inside
    // its range.
    _currentTime = timeOf(_currentFrame, _frameInterval);
    resume();
    // resume comes before the seek, so frame events fired by the seek see the action playing.
    seekAllToFrame(_currentFrame);
}

void ActionTimeline::pauseAt(int frameIndex) {
    _currentFrame = frameIndex;
    // The end frame is kept, so a later loop runs from this frame to the old end.
    _startFrame = frameIndex;
    _currentTime = timeOf(frameIndex, _frameInterval);
    pause();
    seekAllToFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    // Both bounds are inclusive: the start and the end frame themselves are accepted.
    if (frameIndex < _startFrame || frameIndex > _endFrame) return;
    _currentFrame = frameIndex;
    // No track moves here; the next step derives the frame again from this time plus its delta.
    _currentTime = timeOf(frameIndex, _frameInterval);
}

void ActionTimeline::addTimeline(Timeline* track) {
    if (!track) return;
    tessel::Vector<Timeline*>& list = _timelinesByTag[track->getActionTag()];
    // removeTimeline looks a track up by its current tag, so it finds the track only under the tag
    // it had when added here.
    if (list.contains(track)) return;
    _timelines.pushBack(track);
    list.pushBack(track);
    track->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* track) {
    if (!track) return;
    auto found = _timelinesByTag.find(track->getActionTag());
    if (found == _timelinesByTag.end() || !found->second.contains(track)) return;
    // The extra hold keeps the track alive while it is detached and erased from both lists; the
    // final release may free it if nothing else holds it.
    track->retain();
    track->setActionTimeline(nullptr);
    found->second.eraseObject(track);
    _timelines.eraseObject(track);
    track->release();
}

void ActionTimeline::addAnimationRange(const AnimationRange& range) {
    _animationRanges.emplace(range.name, range);
}

void ActionTimeline::removeAnimationRange(const std::string& name) { _animationRanges.erase(name); }

bool ActionTimeline::hasAnimationRange(const std::string& name) const {
    return _animationRanges.find(name) != _animationRanges.end();
}

AnimationRange ActionTimeline::getAnimationRange(const std::string& name) const {
    auto found = _animationRanges.find(name);
    return found == _animationRanges.end() ? AnimationRange{} : found->second;
}

void ActionTimeline::seekAllToFrame(int frameIndex) {
    // Before startWithTarget only the clock values change; no track is posed.
    if (!_target) return;
    // By position, holding each track: a frame event may change the list.
    for (size_t i = 0; i < _timelines.size(); ++i) {
        Timeline* track = _timelines.at(i);
        track->retain();
        track->seekToFrame(frameIndex);
        track->release();
    }
}

void ActionTimeline::advanceAllToFrame(int frameIndex) {
    // Unlike seeking, advancing runs with or without a target; as there, the size is re-read on
    // every pass, so tracks appended by a frame event are advanced too.
    for (size_t i = 0; i < _timelines.size(); ++i) {
        Timeline* track = _timelines.at(i);
        track->retain();
        track->advanceToFrame(frameIndex);
        track->release();
    }
}

void ActionTimeline::dispatchFrameEvent(Frame* frame) {
    if (!_frameEventCallback) return;
    // The callback may stop this action (or remove its node) while a seek
    // outside the action manager's step still walks its tracks.
    retain();
    // The reference taken by retain is handed to the autorelease pool, keeping the action alive
    // until that pool drains even if the callback releases it.
    autorelease();
    _frameEventCallback(frame);
}

}  // namespace timeline
}  // namespace studio

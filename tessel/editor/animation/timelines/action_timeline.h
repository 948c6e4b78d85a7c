#pragma once

#include <functional>
#include <map>
#include <string>

#include "tessel/core/action.h"
#include "tessel/core/held_callback.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/timelines/timeline.h"

namespace tessel {
class Node;
}

namespace studio {
namespace timeline {

// A named part of an action's frames.
struct AnimationRange {
    std::string name;
    int startFrame = 0;
    int endFrame = 0;
};

// Calls `visit` on the root and then on every node below it, depth first,
// each node before its children, children in child-list order.
void forEachNodeInTree(tessel::Node* root, const std::function<void(tessel::Node*)>& visit);

// The action that owns every track of one scene file: it keeps the playback
// clock in frames of 1/60 s, binds its tracks to the nodes of the tree it is
// run on by action tag, and reports frame events and the end of a play. It
// is never done; it stays with its node until removed.
class ActionTimeline : public tessel::Action {
public:
    using FrameEventCallback = std::function<void(Frame*)>;
    using LastFrameCallback = std::function<void()>;

    static ActionTimeline* create();

    ~ActionTimeline() override;

    // Same duration, speed, tracks (cloned, ordered by tag) and ranges; a new
    // stopped action without callbacks.
    ActionTimeline* clone() const override;
    tessel::Action* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    // Takes the node's tag and binds the tracks to the nodes of its tree.
    void startWithTarget(tessel::Node* target) override;
    void step(float delta) override;

    virtual void playAnimation(const std::string& name, bool loop);
    virtual bool init() { return true; }
    virtual void playFrom(int startIndex);
    virtual void playFrom(int startIndex, bool loop);
    virtual void playFrom(int startIndex, int endIndex, bool loop);
    virtual void playFrom(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    // Holds the play at a frame, which also becomes the start of later loops.
    virtual void pauseAt(int frameIndex);
    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Ignored outside the play range; applied by the next step.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* track);
    virtual void removeTimeline(Timeline* track);
    virtual const tessel::Vector<Timeline*>& getTimelines() const { return _timelines; }

    // The first range of a name stays.
    virtual void addAnimationRange(const AnimationRange& range);
    virtual void removeAnimationRange(const std::string& name);
    virtual bool hasAnimationRange(const std::string& name) const;
    // An empty range (0 to 0) for an unknown name.
    virtual AnimationRange getAnimationRange(const std::string& name) const;

    virtual void seekAllToFrame(int frameIndex);
    virtual void advanceAllToFrame(int frameIndex);
    virtual void dispatchFrameEvent(Frame* frame);

    // A callback may set or clear either callback, its own included, while
    // it runs.
    void setFrameEventCallback(const FrameEventCallback& callback) { _frameEventCallback = callback; }
    void clearFrameEventCallback() { _frameEventCallback = nullptr; }
    void setLastFrameCallback(const LastFrameCallback& callback) { _lastFrameCallback = callback; }
    void clearLastFrameCallback() { _lastFrameCallback = nullptr; }

    // Seconds per frame: the float nearest 1/60.
    static constexpr float kFrameInterval = 1.0f / 60.0f;

protected:
    ActionTimeline() = default;

private:
    std::map<int, tessel::Vector<Timeline*>> _timelinesByTag;
    tessel::Vector<Timeline*> _timelines;
    int _duration = 0;
    double _currentTime = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInterval = kFrameInterval;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    // A call copies nothing that allocates (frame events can come every frame).
    tessel::HeldCallback<void(Frame*)> _frameEventCallback;
    tessel::HeldCallback<void()> _lastFrameCallback;
    std::map<std::string, AnimationRange> _animationRanges;
};

}  // namespace timeline
}  // namespace studio

#pragma once

#include "tessel/core/ref.h"
#include "tessel/core/vector.h"
#include "tessel/editor/animation/timelines/timeline_frame.h"

namespace tessel {
class Node;
}

namespace studio {

class ObjectExtensionData;

namespace timeline {

class ActionTimeline;

// One track: the key frames of one property for the nodes of one action
// tag, in ascending frame-index order. A cursor remembers the key frame in
// effect, so playback costs nothing while the playhead stays in one interval.
class Timeline : public tessel::Ref {
public:
    static Timeline* create();

    ~Timeline() override;

    // Jumps to a frame (binary search).
    virtual void seekToFrame(int frameIndex);
    // Moves forward to a frame during playback (cursor walk).
    virtual void advanceToFrame(int frameIndex);

    virtual const tessel::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    // Refused (with a log line) beyond the frame count.
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual void setNode(tessel::Node* node);
    virtual tessel::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // A new unbound track with the same tag and clones of the frames.
    virtual Timeline* clone();

    // The node's extension record is going with the node: forget the node
    // without touching it.
    void forgetNode();

protected:
    Timeline() = default;

    virtual void applyFrame(int frameIndex);
    virtual void findKeyFrameBySearch(int frameIndex);
    virtual void findKeyFrameByCursor(int frameIndex);

private:
    void resetCursor();
    void setFramesNode(tessel::Node* node);

    tessel::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;  // not owned; one of _frames
    int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    int _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;  // not owned
    tessel::Node* _node = nullptr;              // not owned
    ObjectExtensionData* _nodeRecord = nullptr;  // the node's record that unbinds us when it goes
};

}  // namespace timeline
}  // namespace studio

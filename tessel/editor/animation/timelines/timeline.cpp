/*
 * Plays one track of key frames onto a node. seekToFrame locates the key frame by binary search,
 * and advanceToFrame walks a cursor forward, wrapping at the end and entering event frames it
 * passes over. Both then call applyFrame, which turns the playhead's place between two key frames
 * into a percent for the entered frame. Each frame keeps a pointer back to the track. The track
 * registers with the node's extension record, so the record's destructor can call forgetNode.
 * Every change to the frame list resets the cursor, so the next search starts again from the first
 * frame.
 */
#include "tessel/editor/animation/timelines/timeline.h"

#include <algorithm>
#include <new>

#include "tessel/core/log.h"
#include "tessel/editor/animation/timelines/action_timeline.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/scene/node.h"

namespace studio {
namespace timeline {

namespace {

// Frame indices are unsigned; the playhead is a signed frame number that
// the searches compare as unsigned.
unsigned int asIndex(int frame) { return static_cast<unsigned int>(frame); }

// With keep null, every event frame drops its owning action. Otherwise only frames bound to some
// other action drop it.
void forgetActionOf(Frame* frame, ActionTimeline* keep) {
    auto* event = dynamic_cast<EventFrame*>(frame);
    if (event && event->getOwningAction() && event->getOwningAction() != keep) event->forgetOwningAction();
}

// Keeps an object alive across a call that may drop the last other reference.
class Hold {
public:
    // Copying is deleted, so each retain is matched by exactly one release.
    explicit Hold(tessel::Ref* object) : _object(object) { _object->retain(); }
    ~Hold() { _object->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    tessel::Ref* _object;
};

}  // namespace

Timeline* Timeline::create() {
    // Returns an autoreleased track, or null when allocation fails.
    auto* track = new (std::nothrow) Timeline();
    if (track) track->autorelease();
    return track;
}

Timeline::~Timeline() {
    // Unbinding here stops the record's destructor from later calling forgetNode on this freed
    // track.
    if (_nodeRecord) _nodeRecord->removeBoundTimeline(this);
    // Frames held elsewhere must not reach this track or its action.
    for (Frame* frame : _frames) {
        frame->setTimeline(nullptr);
        forgetActionOf(frame, nullptr);
    }
}

void Timeline::seekToFrame(int frameIndex) {
    // Both searches read the first frame, so an empty track must return before them.
    if (_frames.empty()) return;
    findKeyFrameBySearch(frameIndex);
    applyFrame(frameIndex);
}

void Timeline::advanceToFrame(int frameIndex) {
    if (_frames.empty()) return;
    findKeyFrameByCursor(frameIndex);
    applyFrame(frameIndex);
}

// Any change to the list invalidates the cursor's positions.
void Timeline::resetCursor() {
    // A null key frame makes applyFrame do nothing until a search enters a frame again. It also
    // makes the search's "same frame" test fail, so the next search re-enters its frame. A
    // _toIndex of 0 starts the cursor walk at the first frame.
    _currentKeyFrame = nullptr;
    _currentKeyFrameIndex = 0;
    _fromIndex = 0;
    _toIndex = 0;
    _betweenDuration = 0;
}

void Timeline::addFrame(Frame* frame) {
    if (!frame) return;
    _frames.pushBack(frame);
    frame->setTimeline(this);
    resetCursor();
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (!frame) return;
    // index may equal the size, which appends: with 3 frames, 3 is accepted and 4 is refused.
    if (index < 0 || static_cast<size_t>(index) > _frames.size()) {
        tessel::log("Timeline: cannot insert a frame at %d of %zu", index, _frames.size());
        return;
    }
    _frames.insert(static_cast<size_t>(index), frame);
    frame->setTimeline(this);
    resetCursor();
}

void Timeline::removeFrame(Frame* frame) {
    if (!frame || !_frames.contains(frame)) return;
    // The hold keeps the frame alive until this function returns, even if erasing it drops the
    // list's reference.
    const Hold hold(frame);
    frame->setTimeline(nullptr);
    forgetActionOf(frame, nullptr);
    _frames.eraseObject(frame);
    resetCursor();
}

void Timeline::setNode(tessel::Node* node) {
    // The node's user object is used only if it is an ObjectExtensionData. For any other node the
    // track keeps no record and is never told that the node is going.
    if (_nodeRecord) _nodeRecord->removeBoundTimeline(this);
    _nodeRecord = node ? dynamic_cast<ObjectExtensionData*>(node->getUserObject()) : nullptr;
    if (_nodeRecord) _nodeRecord->addBoundTimeline(this);
    _node = node;
    // Event frames read the track's action timeline when they receive the node, so
    // setActionTimeline must come before setNode for them to bind to it.
    setFramesNode(node);
}

void Timeline::forgetNode() {
    // The track does not call removeBoundTimeline here, because the record is already tearing down
    // its own list.
    _nodeRecord = nullptr;
    _node = nullptr;
    setFramesNode(nullptr);
}

void Timeline::setFramesNode(tessel::Node* node) {
    for (Frame* frame : _frames) frame->setNode(node);
}

void Timeline::setActionTimeline(ActionTimeline* action) {
    if (action != _actionTimeline) {
        // Event frames bound to the new action keep it. Frames bound to any other action drop it
        // and get an action again only on the next setNode.
        for (Frame* frame : _frames) forgetActionOf(frame, action);
    }
    _actionTimeline = action;
}

Timeline* Timeline::clone() {
    Timeline* track = create();
    if (!track) return nullptr;
    track->setActionTag(_actionTag);
    for (Frame* frame : _frames) {
        // The copy has no node and no action timeline. Frames whose clone returns null are
        // skipped, so the copy can hold fewer frames.
        if (Frame* copy = frame->clone()) track->addFrame(copy);
    }
    return track;
}

void Timeline::applyFrame(int frameIndex) {
    if (!_currentKeyFrame) return;
    float percent = 0.0f;
    // A zero duration (resting on the last key frame) gives percent 0. Worked case: key frame at
    // 10, next at 20, playhead at 15, which gives 5 / 10 = 0.5. Before the first key frame, the
    // key index is 0 and the duration is the first frame's index: first frame at 8, playhead at 2,
    // which gives 0.25.
    if (_betweenDuration != 0) {
        // The difference wraps like the 32-bit numbers it is made of.
        const auto offset = static_cast<int32_t>(asIndex(frameIndex) - asIndex(_currentKeyFrameIndex));
        percent = static_cast<float>(offset) / static_cast<float>(_betweenDuration);
    }
    _currentKeyFrame->apply(percent);
}

void Timeline::findKeyFrameBySearch(int frameIndex) {
    const unsigned int target = asIndex(frameIndex);
    const int count = static_cast<int>(_frames.size());
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(static_cast<size_t>(count - 1));
    Frame* entered = nullptr;
    Frame* next = nullptr;
    bool forceEntry = false;

    // The comparison is unsigned, so a negative playhead never counts as before the first frame.
    if (target < first->getFrameIndex()) {
        // Entered again when the playhead comes back from beyond the first
        // key frame.
        forceEntry = int64_t{_currentKeyFrameIndex} >= int64_t{first->getFrameIndex()};
        _fromIndex = _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = static_cast<int>(first->getFrameIndex());
        entered = next = first;
    } else if (target >= last->getFrameIndex()) {
        // Past the last frame, the cursor rests on it with _toIndex 0, and the frame is entered
        // with itself as next, so it holds its value.
        _fromIndex = count - 1;
        _toIndex = 0;
        _currentKeyFrameIndex = static_cast<int>(last->getFrameIndex());
        _betweenDuration = 0;
        entered = next = last;
    } else {
        // Here count >= 2; mid stays below count - 1 so mid + 1 exists even
        // when the frames are out of order.
        int low = 0, high = count - 1, mid = 0;
        // Frames at 0, 10, 20, 30 with target 15: low 0, high 3, mid min(1, 2) = 1, frame 10 <= 15
        // < 20, so the loop stops. The frame at 10 is entered, next is the frame at 20, and the
        // duration is 10. The low/high exits end the loop only for frames that are out of order,
        // and they keep the last mid tried.
        for (;;) {
            mid = std::min((low + high) / 2, count - 2);
            const unsigned int at = _frames.at(static_cast<size_t>(mid))->getFrameIndex();
            if (at <= target && target < _frames.at(static_cast<size_t>(mid + 1))->getFrameIndex()) break;
            if (at > target) {
                high = mid - 1;
                if (low > high) break;
            } else {
                low = mid + 1;
                if (mid >= high) break;
            }
        }
        entered = _frames.at(static_cast<size_t>(mid));
        next = _frames.at(static_cast<size_t>(mid + 1));
        _fromIndex = mid;
        _toIndex = mid + 1;
        // Crossing the first key frame forwards: enter it again for its tween.
        forceEntry = mid == 0 && int64_t{_currentKeyFrameIndex} < int64_t{first->getFrameIndex()};
        _currentKeyFrameIndex = static_cast<int>(entered->getFrameIndex());
        _betweenDuration = static_cast<int>(next->getFrameIndex() - entered->getFrameIndex());
    }

    // Staying on the same key frame does not enter it again, so its enterFrame side effects happen
    // only once per visit.
    if (!forceEntry && _currentKeyFrame == entered) return;
    _currentKeyFrame = entered;
    entered->enterFrame(next, frameIndex);
}

void Timeline::findKeyFrameByCursor(int frameIndex) {
    // The range is half-open: key at 10 with duration 10 covers 10 to 19. It is computed in 64
    // bits so the sum cannot overflow. With a duration of 0 it is empty, and the last-frame test
    // below handles that case.
    if (int64_t{_currentKeyFrameIndex} <= frameIndex &&
        int64_t{frameIndex} < int64_t{_currentKeyFrameIndex} + int64_t{_betweenDuration}) {
        return;
    }
    Frame* first = _frames.at(0);
    Frame* entered = nullptr;
    Frame* next = nullptr;
    int walkTarget = frameIndex;

    // Unlike the search, this path leaves _fromIndex and _toIndex as they were and always enters
    // the first frame.
    if (asIndex(frameIndex) < first->getFrameIndex()) {
        entered = next = first;
        _currentKeyFrameIndex = 0;
        _betweenDuration = static_cast<int>(first->getFrameIndex());
    } else {
        const unsigned int lastIndex = _frames.back()->getFrameIndex();
        if (lastIndex <= asIndex(frameIndex)) {
            // Already resting on the last key frame.
            if (int64_t{_currentKeyFrameIndex} >= int64_t{lastIndex}) return;
            // Past the last frame, the walk stops at the last frame's index, and that frame is
            // entered with that index, not the playhead's.
            walkTarget = static_cast<int>(lastIndex);
        }
        const unsigned int target = asIndex(walkTarget);
        // One lap always finds the interval of ordered frames; the bound
        // keeps frames out of order (or an event callback changing the
        // list) from walking forever.
        const size_t maxSteps = 2 * _frames.size() + 1;
        // Frames 0, 10, 20 with cursor _toIndex 1, advancing to 25: the target is clamped to 20.
        // The first step enters 10 only if it fires when skipped. The second step lands on 20 and
        // stops. Since 20 is the last frame, next becomes 20 itself and the duration is 0.
        for (size_t steps = 0;; ++steps) {
            // The size is read again on each step, because an entered event frame's callback may
            // change the list.
            const size_t count = _frames.size();
            if (count == 0) return;
            if (static_cast<size_t>(_toIndex) >= count) _toIndex = 0;
            _fromIndex = _toIndex;
            entered = _frames.at(static_cast<size_t>(_fromIndex));
            _currentKeyFrameIndex = static_cast<int>(entered->getFrameIndex());
            _toIndex = static_cast<size_t>(_fromIndex) + 1 >= count ? 0 : _fromIndex + 1;
            next = _frames.at(static_cast<size_t>(_toIndex));
            if (target == entered->getFrameIndex()) break;
            if (entered->getFrameIndex() < target && target < next->getFrameIndex()) break;
            if (steps >= maxSteps) break;
            if (entered->isEnterWhenSkipped()) {
                // Passed over in one step: event frames still fire.
                const Hold hold(entered);
                // A skipped frame is entered with its own index, so an event frame's "not after
                // the playhead" test holds for it.
                entered->enterFrame(next, static_cast<int>(entered->getFrameIndex()));
            }
        }
        if (static_cast<size_t>(_fromIndex) + 1 == _frames.size()) next = entered;
        _betweenDuration = static_cast<int>(next->getFrameIndex() - entered->getFrameIndex());
    }

    _currentKeyFrame = entered;
    const Hold hold(entered);
    entered->enterFrame(next, walkTarget);
}

}  // namespace timeline
}  // namespace studio

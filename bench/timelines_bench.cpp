// Editor timelines in playback: 1,000 nodes, each running its own timeline
// action of 5 tweening tracks (position, scale, rotation skew, colour,
// opacity) with 10 key frames, stepped for 600 frames through the action
// manager. Target: at most 100 ns of CPU per track per frame (inside an
// interval a track is one percent and one setter).
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/core/action_manager.h"
#include "tessel/core/autorelease_pool.h"
#include "tessel/core/director.h"
#include "tessel/editor/animation/timelines/action_timeline.h"
#include "tessel/editor/animation/timelines/object_extension_data.h"
#include "tessel/scene/node.h"

namespace {

using namespace studio::timeline;

constexpr int kNodes = 1000;
constexpr int kTracks = 5;
constexpr int kKeyFrames = 10;
constexpr int kFrameSpacing = 10;  // key frames at 0, 10, ..., 90
constexpr int kFrames = 600;
constexpr float kFrameTime = 1.0f / 60.0f;

// Builds one key frame for a track index: even keys take v = 0 and odd keys v = 1, so neighbouring
// keys always differ and every interval interpolates. For example, track 0 at key 3 gives position
// (100, 50) at frame index 30 with tween type 0.
Frame* keyFrame(int track, int key) {
    const float v = static_cast<float>(key % 2 == 0 ? 0 : 1);
    Frame* frame = nullptr;
    switch (track) {
        case 0: {
            PositionFrame* f = PositionFrame::create();
            f->setPosition(tessel::Vec2(100 * v, 50 * v));
            frame = f;
            break;
        }
        case 1: {
            ScaleFrame* f = ScaleFrame::create();
            f->setScale(1 + v);
            frame = f;
            break;
        }
        case 2: {
            RotationSkewFrame* f = RotationSkewFrame::create();
            f->setSkewX(90 * v);
            f->setSkewY(45 * v);
            frame = f;
            break;
        }
        case 3: {
            ColorFrame* f = ColorFrame::create();
            f->setColor(tessel::ColorRGB(255, static_cast<uint8_t>(255 - 200 * v), 255));
            frame = f;
            break;
        }
        // Covers track 4, and any index outside 0 to 3.
        default: {
            AlphaFrame* f = AlphaFrame::create();
            f->setAlpha(static_cast<uint8_t>(255 - 155 * v));
            frame = f;
            break;
        }
    }
    // Key k lands on frame k * 10, so the last key (9) sits on frame 90, the duration that
    // timelineFor sets.
    frame->setFrameIndex(static_cast<unsigned int>(key * kFrameSpacing));
    frame->setTweenType(key % 3);  // linear, sine in, sine out
    return frame;
}

// All five tracks carry the given tag. The benchmark passes i + 1, the same value it sets on node
// i's extension record.
ActionTimeline* timelineFor(int actionTag) {
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration((kKeyFrames - 1) * kFrameSpacing);
    for (int t = 0; t < kTracks; ++t) {
        Timeline* track = Timeline::create();
        track->setActionTag(actionTag);
        // Frames are added in increasing frame index order.
        for (int k = 0; k < kKeyFrames; ++k) track->addFrame(keyFrame(t, k));
        action->addTimeline(track);
    }
    return action;
}

// Building the nodes and actions, and tearing them down, happen with timing paused; only the 600
// manager updates are measured.
void BM_TimelinesOver600Frames(benchmark::State& state) {
    tessel::Director* director = tessel::Director::getInstance();
    tessel::ActionManager* manager = director->getActionManager();
    tessel::AutoreleasePool* pool = tessel::AutoreleasePoolStack::getInstance()->getCurrentPool();
    std::vector<tessel::Node*> nodes;
    nodes.reserve(kNodes);

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kNodes; ++i) {
            tessel::Node* node = tessel::Node::create();
            studio::ObjectExtensionData* record = studio::ObjectExtensionData::create();
            record->setActionTag(i + 1);
            node->setUserObject(record);
            // The benchmark's own reference on the node, balanced by the release after the timed
            // frames.
            node->retain();
            nodes.push_back(node);
            ActionTimeline* action = timelineFor(i + 1);
            manager->addAction(action, node, false);
            action->playFrom(0, true);
        }
        // Clearing the pool while paused keeps autorelease work out of the measured updates.
        pool->clear();
        state.ResumeTiming();

        // Each iteration steps 600 frames for 1,000 nodes of 5 tracks each, which is 3,000,000
        // track-frames.
        for (int frame = 0; frame < kFrames; ++frame) manager->update(kFrameTime);

        state.PauseTiming();
        // Actions are removed before the nodes they run on are released.
        manager->removeAllActions();
        for (tessel::Node* node : nodes) node->release();
        nodes.clear();
        state.ResumeTiming();
    }
    // kIsRate with kInvert reports time per track-frame. For example, 300 ms for one iteration
    // over 3,000,000 track-frames reads as 100 ns.
    const double trackFrames = static_cast<double>(kNodes) * kTracks * kFrames;
    state.counters["per_track_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * trackFrames,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Teardown runs once after all iterations: the director is purged, then the pool is cleared,
    // then the pool stack is destroyed.
    director->purgeDirector();
    pool->clear();
    tessel::AutoreleasePoolStack::destroyInstance();
}
BENCHMARK(BM_TimelinesOver600Frames)->Unit(benchmark::kMillisecond);

}  // namespace

// Tracks: which key frame a jump or a playback step enters, and the percent
// it applies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/editor/animation/timelines/timeline.h"
#include "tessel/scene/node.h"

namespace studio {
namespace timeline {
namespace {

// Records entries ("enter <index> next <index> at <frame>") and the percents
// the track applies.
class ProbeFrame : public Frame {
public:
    // Builds a key frame at the given index that appends its entries to the shared log. Frames
    // made by clone() keep the same log and flag, so entries from a cloned track land in the same
    // vector.
    static ProbeFrame* create(unsigned int index, std::vector<std::string>* log, bool enterWhenSkipped = false) {
        auto* frame = new ProbeFrame();
        frame->setFrameIndex(index);
        frame->_log = log;
        frame->_enterWhenSkipped = enterWhenSkipped;
        frame->autorelease();
        return frame;
    }
    // Logs its own index, the index of the frame it tweens towards, and the frame asked for. On
    // the last key frame, or before the first, next is the frame itself, as in "enter 10 next 10
    // at 4".
    void enterFrame(Frame* next, int current) override {
        _log->push_back("enter " + std::to_string(getFrameIndex()) + " next " +
                        std::to_string(next->getFrameIndex()) + " at " + std::to_string(current));
    }
    Frame* clone() override { return create(getFrameIndex(), _log, _enterWhenSkipped); }
    // Stays -1 until the track applies a percent, so a frame that was never eased can be told
    // apart from one eased at 0.
    float lastPercent = -1.0f;

protected:
    void applyEased(float percent) override { lastPercent = percent; }

private:
    std::vector<std::string>* _log = nullptr;
};

// Each frame keeps the address of this fixture's log, so the fixture must stay where it is while
// the track runs. Frames are added in the order given, and the tests keep that order ascending.
struct TrackFixture {
    std::vector<std::string> log;
    Timeline* track = Timeline::create();
    std::vector<ProbeFrame*> frames;

    explicit TrackFixture(std::vector<unsigned int> indices, bool enterWhenSkipped = false) {
        for (unsigned int index : indices) {
            frames.push_back(ProbeFrame::create(index, &log, enterWhenSkipped));
            track->addFrame(frames.back());
        }
    }
};

TEST(TimelineTest, SeekBeforeTheFirstKeyFrameEntersItAgainWhenComingBack) {
    TrackFixture t({10});
    // Before the first key frame the percent is the requested frame over the first frame's index:
    // 4 / 10 = 0.4.
    t.track->seekToFrame(4);
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 10 next 10 at 4"}));
    EXPECT_FLOAT_EQ(t.frames[0]->lastPercent, 0.4f);
    t.track->seekToFrame(5);   // already current: not entered again
    t.track->seekToFrame(20);  // the same frame, now as the last: still current
    t.track->seekToFrame(4);   // back from beyond it: entered again
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 10 next 10 at 4", "enter 10 next 10 at 4"}));
}

TEST(TimelineTest, SeekFindsTheIntervalAndReentersTheFirstFrameWhenCrossingIt) {
    TrackFixture t({0, 10, 20, 30, 40});
    // Steps run in order, each seeking from where the previous one left the track. A percent is
    // (frame - start) / (next - start), so 39 between 30 and 40 gives 0.9. At 40 the last frame is
    // its own next, which gives 0.
    const struct {
        int frame;
        const char* entered;
        float percent;
    } steps[] = {
        {25, "enter 20 next 30 at 25", 0.5f},
        {39, "enter 30 next 40 at 39", 0.9f},
        {40, "enter 40 next 40 at 40", 0.0f},
        {0, "enter 0 next 10 at 0", 0.0f},
        {11, "enter 10 next 20 at 11", 0.1f},
    };
    for (const auto& step : steps) {
        t.log.clear();
        t.track->seekToFrame(step.frame);
        EXPECT_EQ(t.log, (std::vector<std::string>{step.entered})) << step.frame;
    }
    // Frame 10 holds the percent of the last step: (11 - 10) / (20 - 10) = 0.1.
    EXPECT_FLOAT_EQ(t.frames[1]->lastPercent, 0.1f);

    TrackFixture crossing({10, 20});
    crossing.track->seekToFrame(4);   // before the first: enters it
    crossing.track->seekToFrame(12);  // crossed it: enters it again for its tween
    EXPECT_EQ(crossing.log, (std::vector<std::string>{"enter 10 next 10 at 4", "enter 10 next 20 at 12"}));
}

TEST(TimelineTest, CursorEntersEveryPassedEventFrameThenTheFrameInEffect) {
    TrackFixture t({0, 20, 40, 60}, /*enterWhenSkipped=*/true);
    t.track->advanceToFrame(3);
    t.log.clear();
    // From the interval 0..20, the walk to 47 passes 20 and reaches 40. The passed frame is
    // entered at its own index, and the frame in effect at the requested one.
    t.track->advanceToFrame(47);
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 20 next 40 at 20", "enter 40 next 60 at 47"}));
    t.log.clear();
    t.track->advanceToFrame(50);  // same interval: nothing
    t.track->advanceToFrame(70);  // past the last: the walk stops on it
    t.track->advanceToFrame(80);  // resting on the last: nothing
    // Only the move to 70 enters anything, and it reports 60, the last frame's index, rather than
    // 70.
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 60 next 60 at 60"}));
}

TEST(TimelineTest, CursorBeforeTheFirstKeyFrameEntersItAtTheRequestedFrame) {
    TrackFixture t({10, 20});
    t.track->advanceToFrame(4);
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 10 next 10 at 4"}));
    EXPECT_FLOAT_EQ(t.frames[0]->lastPercent, 0.4f);
}

TEST(TimelineTest, ChangingTheFrameListResetsTheCursor) {
    TrackFixture t({0, 10, 20, 30});
    // The cursor now sits in the interval 20..30, at the third frame.
    t.track->advanceToFrame(25);
    t.track->removeFrame(t.frames[3]);
    t.track->removeFrame(t.frames[2]);
    EXPECT_EQ(t.frames[2]->getTimeline(), nullptr);
    t.log.clear();
    // The old cursor pointed past the shortened list.
    t.track->advanceToFrame(26);
    // With only frames 0 and 10 left, 26 lies past the last one, so 10 is entered at its own
    // index, as in the playback test.
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 10 next 10 at 10"}));

    ProbeFrame* extra = ProbeFrame::create(5, &t.log);
    t.track->insertFrame(extra, 3);  // beyond the count: refused
    EXPECT_EQ(t.track->getFrames().size(), 2u);
    EXPECT_EQ(extra->getTimeline(), nullptr);
    // Index 1 is within 0..count, so the frame goes between 0 and 10 and is bound to the track.
    t.track->insertFrame(extra, 1);
    ASSERT_EQ(t.track->getFrames().size(), 3u);
    EXPECT_EQ(t.track->getFrames().at(1), extra);
    EXPECT_EQ(extra->getTimeline(), t.track);
    t.log.clear();
    t.track->advanceToFrame(7);
    // The insert reset the cursor too, so 7 falls in the new interval 5..10 and frame 5 is
    // entered.
    EXPECT_EQ(t.log, (std::vector<std::string>{"enter 5 next 10 at 7"}));
}

TEST(TimelineTest, CloneCopiesTagAndFramesButNotTheBinding) {
    TrackFixture t({0, 10});
    t.track->setActionTag(4);
    t.track->setNode(tessel::Node::create());
    Timeline* copy = t.track->clone();
    EXPECT_EQ(copy->getActionTag(), 4);
    EXPECT_EQ(copy->getNode(), nullptr);
    ASSERT_EQ(copy->getFrames().size(), 2u);
    EXPECT_NE(copy->getFrames().at(1), t.frames[1]);
    EXPECT_EQ(copy->getFrames().at(1)->getFrameIndex(), 10u);
    EXPECT_EQ(copy->getFrames().at(1)->getTimeline(), copy);
}

}  // namespace
}  // namespace timeline
}  // namespace studio

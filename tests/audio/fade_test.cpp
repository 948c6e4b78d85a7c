/*
 * Exercises the audio property modifiers: the float curves behind them, faders, panners and pitch
 * benders on a sound source, faders on the engine and on a long audio channel, and the group that
 * passes mute and enable changes on to its members. FadeTest owns an engine with one silent buffer
 * in slot 0. It drives a modifier frame by frame through the director's scheduler, feeding it
 * elapsed / duration as progress and reading back the property the modifier moves after each
 * frame.
 */
#include <AL/al.h>

#include <cmath>

#include "audio_test_support.h"
#include "tessel/audio/audio_file.h"
#include "tessel/audio/file_player.h"
#include "tessel/audio/interrupt_target_group.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/audio/property_modifier.h"
#include "tessel/audio/sound_engine.h"
#include "tessel/audio/sound_source.h"
#include "tessel/core/scheduler.h"
#include "tests/support/headless_director.h"

namespace tessel::test {
namespace {

TEST(FloatInterpolator, FollowsItsThreeCurvesAndEndsExactly) {
    struct Case {
        int type;
        float start, end, t, expected;
    };
    // Among the expectations: type 0 at 0.25 from 0 to 10 gives 2.5, type 2 past the end (1.7)
    // still gives 10, type 7, which is not one of the three, gives 0, and a NaN progress gives the
    // end value, 0.7.
    const Case cases[] = {
        {0, 0, 10, 0.25f, 2.5f},        {1, 0, 10, 0.5f, 5.0f},
        {0, 0, 10, 1.0f, 10.0f},        {1, 0, 10, 1.0f, 10.0f},
        {2, 0, 10, 1.0f, 10.0f},        {2, 0, 10, 1.7f, 10.0f},
        {2, 0, 1, 0.0f, 0.0f},          {2, 0, 1, 0.5f, 0.030250f},
        {2, 1, 0, 0.1f, 0.5f},          {7, 3, 9, 0.5f, 0.0f},
        {0, 0.3f, 0.7f, NAN, 0.7f},     {1, 0, 1, 0.25f, 0.15625f},
    };
    for (const Case& c : cases) {
        AuFloatInterpolator* curve = AuFloatInterpolator::create(c.type, c.start, c.end);
        EXPECT_NEAR(curve->interpolate(c.t), c.expected, 1e-6) << c.type << " at " << c.t;
    }
    AuFloatInterpolator* curve = AuFloatInterpolator::create(0, 0, 10);
    // Exact equality matters because the fade tests compare the final gains, pans and pitches with
    // EXPECT_EQ.
    EXPECT_EQ(curve->interpolate(1.0f), 10.0f);  // exactly, not nearly
    drainPool();
}

TEST(PropertyModifier, KeepsItsValuesInStepWithTheCurve) {
    // A null target, driven even with progress past the end (2.0), must not fault.
    AuPropertyModifier* modifier = AuPropertyModifier::create(nullptr, 0, 0.0f, 1.0f);
    modifier->setEndValue(0.3f);
    EXPECT_EQ(modifier->endValue(), 0.3f);
    modifier->setStartValue(0.1f);
    EXPECT_EQ(modifier->startValue(), 0.1f);
    modifier->setInterpolationType(2);
    EXPECT_EQ(modifier->interpolationType(), 2);
    modifier->modify(0.5f);  // the base changes nothing
    modifier->modify(2.0f);
    drainPool();
}

// Fades driven once per frame by the director's scheduler, whose frame
// deltas come from the manual clock.
class FadeTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        engine = AuSoundEngine::create();
        engine->retain();
        // 44100 zero bytes read as mono 16-bit samples are 22050 frames of silence.
        std::vector<uint8_t> samples(44100, 0);
        ASSERT_TRUE(engine->loadBufferFromData(0, samples.data(), kAuFormatMono16, 44100, 22050));
    }
    void TearDown() override {
        drainPool();
        engine->release();
        HeadlessDirectorTest::TearDown();
    }

    // Drives the modifier over `duration` seconds of 60 Hz frames; answers
    // the values the frames set, read back through `read`.
    std::vector<float> fade(AuPropertyModifier* modifier, float duration, const std::function<float()>& read) {
        std::vector<float> seen;
        modifier->retain();  // frames drain the autorelease pool
        stepFrame(1.0 / 60);  // the first frame's delta is not a 60 Hz one
        float elapsed = 0.0f;
        bool done = false;
        // The callback captures these locals by reference, so it must be unscheduled before the
        // function returns; it is keyed by this, the same key unscheduleUpdate uses.
        director()->getScheduler()->schedulePerFrame(
            [&](float dt) {
                elapsed += dt;
                modifier->modify(elapsed / duration);
                seen.push_back(read());
                // Progress can pass 1 on the last frame because elapsed grows in 1/60 s steps, and
                // the modifier has to hold its end value there.
                done = elapsed >= duration;
            },
            this, 0, false);
        // The 600-frame cap, ten seconds at 60 Hz, bounds the loop if the fade never reports done.
        for (int frame = 0; frame < 600 && !done; ++frame) stepFrame(1.0 / 60);
        director()->getScheduler()->unscheduleUpdate(this);
        modifier->release();
        return seen;
    }

    AuSoundEngine* engine = nullptr;
};

TEST_F(FadeTest, SoundSourceFadesOutOnTheSchedulerAndStops) {
    AuSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->retain();
    // Looping keeps the buffer from ending on its own during the fade, so a stopped source
    // afterwards can only come from the fader.
    source->setLooping(true);
    source->play();
    AuSoundSourceFader* fader = AuSoundSourceFader::create(source, 0, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    std::vector<float> gains = fade(fader, 0.5f, [&] { return source->gain(); });
    // 0.5 s at 1/60 s per frame is 30 frames, or one more if the float sum lands just under 0.5.
    ASSERT_GE(gains.size(), 30u);
    for (std::size_t i = 1; i < gains.size(); ++i) EXPECT_LE(gains[i], gains[i - 1]);
    EXPECT_EQ(gains.back(), 0.0f);
    EXPECT_FALSE(source->isPlaying());

    // The same source, now stopped, still takes pan and pitch changes, and each change ends
    // exactly on its end value.
    AuSoundSourcePanner* panner = AuSoundSourcePanner::create(source, 1, -1.0f, 1.0f);
    EXPECT_EQ(fade(panner, 0.25f, [&] { return source->pan(); }).back(), 1.0f);
    AuSoundSourcePitchBender* bender = AuSoundSourcePitchBender::create(source, 2, 1.0f, 2.0f);
    EXPECT_EQ(fade(bender, 0.25f, [&] { return source->pitch(); }).back(), 2.0f);
    source->release();
}

TEST_F(FadeTest, EngineAndMusicFadersReachTheirEndValuesAndStopTheirWay) {
    // The returned id is an OpenAL source name, which is queried directly below.
    uint32_t playing = engine->playSound(0, 0, 1, 0, 1, true);
    AuSoundEngineFader* engineFader = AuSoundEngineFader::create(engine, 1, 1.0f, 0.2f);
    engineFader->setStopTargetWhenComplete(true);
    EXPECT_EQ(fade(engineFader, 0.3f, [&] { return engine->masterGain(); }).back(), 0.2f);
    ALint state = 0;
    alGetSourcei(playing, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    AuLongAudioSource* channel = AuLongAudioSource::create();
    channel->load(audioData("tone.mp3"));
    channel->setNumberOfLoops(-1);
    channel->play();
    AuLongAudioSourceFader* musicFader = AuLongAudioSourceFader::create(channel, 0, 1.0f, 0.0f);
    musicFader->setStopTargetWhenComplete(true);
    musicFader->modify(1.2f);  // beyond the end: the end value, then a pause
    EXPECT_EQ(channel->volume(), 0.0f);
    EXPECT_TRUE(channel->paused());
    EXPECT_FALSE(channel->isPlaying());
}

class Probe : public AuAudioInterruptProtocol {
public:
    bool mute() const override { return muted; }
    // calls counts every setter call, so the test can see that the group sends nothing when the
    // value does not change.
    void setMute(bool m) override { muted = m, ++calls; }
    bool enabled() const override { return on; }
    void setEnabled(bool e) override { on = e, ++calls; }
    bool muted = false;
    bool on = true;
    int calls = 0;
};

TEST(AudioInterruptTargetGroup, PassesChangesToItsMembers) {
    AuAudioInterruptTargetGroup* group = AuAudioInterruptTargetGroup::create();
    auto* a = new Probe();
    auto* b = new Probe();
    group->addAudioInterruptTarget(a);
    group->setMute(true);
    EXPECT_TRUE(a->muted);
    group->addAudioInterruptTarget(b);  // joins muted
    EXPECT_TRUE(b->muted);
    int before = a->calls;
    group->setMute(true);  // no change: nothing sent
    EXPECT_EQ(a->calls, before);
    group->setMute(false);
    EXPECT_FALSE(a->muted);
    EXPECT_FALSE(b->muted);
    // A removed member keeps its last state and gets no further changes: b stays enabled after the
    // group disables.
    group->removeAudioInterruptTarget(b);
    group->setEnabled(false);
    EXPECT_FALSE(a->on);
    EXPECT_TRUE(b->on);
    EXPECT_EQ(group->size(), 1u);
    a->release();
    b->release();
    drainPool();
}

}  // namespace
}  // namespace tessel::test

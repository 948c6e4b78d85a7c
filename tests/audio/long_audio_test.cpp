/*
 * Tests the streamed music path: AuFilePlayer plays a file in an OpenAL context of its own, and
 * AuLongAudioSource wraps a player per file as a channel with volume, mute, enable, loops and a
 * delegate. Each test creates an AuSoundEngine first so that an OpenAL device exists. The tests
 * use the fixture's waitFor, sleepMs and runMainThreadQueue to wait on the player's progress and
 * to deliver finish callbacks. Raw OpenAL queries go through helpers that make the player's
 * context current, because its source name only refers to that source within that context.
 */
#include <AL/al.h>
#include <AL/alc.h>

#include "audio_fixture.h"
#include "tessel/audio/file_player.h"
#include "tessel/audio/long_audio_context.h"
#include "tessel/audio/long_audio_source.h"

namespace tessel::test {
namespace {

using FilePlayerTest = AudioFixture;

// The player's source lives in the long audio context, not the current one.
ALint sourceState(const AuFilePlayer& player) {
    // Makes the player's context current for the query below.
    AuThreadContextScope scope(player.openALContext());
    ALint state = 0;
    alGetSourcei(player.sourceName(), AL_SOURCE_STATE, &state);
    return state;
}

float sourceGain(const AuFilePlayer& player) {
    AuThreadContextScope scope(player.openALContext());
    // Starting at -1 makes a failed query stand out as a value no OpenAL gain can take.
    float gain = -1.0f;
    alGetSourcef(player.sourceName(), AL_GAIN, &gain);
    return gain;
}

TEST_F(FilePlayerTest, StreamsPausesKeepsItsPlaceAndSeeks) {
    AuSoundEngine* engine = AuSoundEngine::create();  // the OpenAL context
    engine->retain();
    {
        AuFilePlayer player(audioData("second.mp3"));
        ASSERT_FALSE(player.error());
        player.prepare();
        EXPECT_FALSE(player.isPlaying());
        EXPECT_TRUE(player.play());
        EXPECT_TRUE(player.isPlaying());
        ASSERT_TRUE(waitFor([&] { return player.currentTime() > 0.1; }, 2.0));
        EXPECT_EQ(sourceState(player), AL_PLAYING);
        player.pause();
        EXPECT_FALSE(player.isPlaying());
        double at = player.currentTime();
        EXPECT_GT(at, 0.1);
        sleepMs(60);
        // A paused player's time does not move at all: after 60 ms it still equals the value read
        // at the pause.
        EXPECT_DOUBLE_EQ(player.currentTime(), at);
        player.play();
        ASSERT_TRUE(waitFor([&] { return player.currentTime() > at + 0.05; }, 2.0));
        player.stop();
        double stoppedAt = player.currentTime();
        // Stopping keeps the position reached instead of going back to 0.
        EXPECT_GT(stoppedAt, at);
        player.setCurrentTime(0.5);
        EXPECT_NEAR(player.currentTime(), 0.5, 1e-3);
        player.setVolume(0.25f);
        EXPECT_FLOAT_EQ(sourceGain(player), 0.25f);
    }
    // A missing file shows up as error() right after construction, before any prepare or play.
    EXPECT_TRUE(AuFilePlayer(audioData("missing.mp3")).error());
    engine->release();
    drainPool();
}

TEST_F(FilePlayerTest, EndsAfterItsLoopsAndTellsTheMainThread) {
    AuSoundEngine* engine = AuSoundEngine::create();
    engine->retain();
    int finished = 0;
    {
        AuFilePlayer once(audioData("tone.WAV"));  // 0.25 s
        once.setFinishHandler([&] { ++finished; });
        once.setNumberOfLoops(1);  // twice through
        once.play();
        // At 300 ms, a 0.25 s file played twice (0.5 s in all) is in its second pass, so it must
        // still be playing.
        sleepMs(300);
        EXPECT_TRUE(once.isPlaying());
        ASSERT_TRUE(waitFor([&] { return !once.isPlaying(); }, 3.0));
        EXPECT_EQ(finished, 0);  // delivered on the main thread only
        runMainThreadQueue();
        EXPECT_EQ(finished, 1);
        // Once the loops run out, the position goes back to the start, unlike after stop() in the
        // test above.
        EXPECT_DOUBLE_EQ(once.currentTime(), 0.0);

        AuFilePlayer forever(audioData("tone.mp3"));
        forever.setNumberOfLoops(-1);
        forever.play();
        sleepMs(700);
        EXPECT_TRUE(forever.isPlaying());
    }
    // A player destroyed before the main thread ran its callback is not called.
    {
        AuFilePlayer shortLived(audioData("tone.WAV"));
        shortLived.setFinishHandler([&] { ++finished; });
        shortLived.play();
        ASSERT_TRUE(waitFor([&] { return !shortLived.isPlaying(); }, 3.0));
    }
    // shortLived finished while it was alive, but its player is gone before the queue runs, so
    // finished stays at 1.
    runMainThreadQueue();
    EXPECT_EQ(finished, 1);
    engine->release();
    drainPool();
}

class ChannelDelegate : public AuLongAudioSourceDelegate {
public:
    void cdAudioSourceDidFinishPlaying(AuLongAudioSource*) override { ++finished; }
    void cdAudioSourceFileDidChange(AuLongAudioSource*) override { ++changed; }
    int finished = 0;
    int changed = 0;
};

TEST_F(FilePlayerTest, ChannelRestartsTheSameFileAndReplacesAnother) {
    AuSoundEngine* engine = AuSoundEngine::create();
    engine->retain();
    AuLongAudioSource* channel = AuLongAudioSource::create();
    channel->retain();
    // Draining right after the retain leaves the test's own reference as the one that holds the
    // channel.
    drainPool();
    ChannelDelegate delegate;
    channel->setDelegate(&delegate);
    EXPECT_FALSE(channel->isPlaying());
    // The volume is set before any file is loaded and is carried onto the player that the next
    // load makes, as the 0.5 gain below shows.
    channel->setVolume(0.5f);
    channel->load(audioData("second.mp3"));
    EXPECT_EQ(delegate.changed, 1);
    EXPECT_EQ(channel->state(), 1);
    EXPECT_FALSE(channel->isPlaying());
    channel->play();
    ASSERT_TRUE(waitFor([&] { return channel->audioSourcePlayer()->currentTime() > 0.15; }, 2.0));
    AuFilePlayer* first = channel->audioSourcePlayer();
    channel->load(audioData("second.mp3"));  // the same file: from the start, playing
    // Reloading the same path keeps the same player object and makes no file-changed call.
    EXPECT_EQ(channel->audioSourcePlayer(), first);
    EXPECT_EQ(delegate.changed, 1);
    EXPECT_LT(channel->audioSourcePlayer()->currentTime(), 0.1);
    EXPECT_TRUE(channel->isPlaying());
    channel->load(audioData("tone.mp3"));
    EXPECT_EQ(delegate.changed, 2);
    EXPECT_EQ(channel->audioSourceFilePath(), audioData("tone.mp3"));
    // A different path makes a new file-changed call, and the new player gets the channel's
    // volume.
    EXPECT_FLOAT_EQ(sourceGain(*channel->audioSourcePlayer()), 0.5f);

    channel->setMute(true);
    EXPECT_EQ(sourceGain(*channel->audioSourcePlayer()), 0.0f);
    channel->setVolume(0.7f);  // kept for unmuting
    EXPECT_EQ(sourceGain(*channel->audioSourcePlayer()), 0.0f);
    channel->load(audioData("second.mp3"));  // a new file stays muted
    EXPECT_EQ(sourceGain(*channel->audioSourcePlayer()), 0.0f);
    channel->setMute(false);
    // Unmuting applies the volume set while muted, 0.7, not the 0.5 from before.
    EXPECT_FLOAT_EQ(sourceGain(*channel->audioSourcePlayer()), 0.7f);

    channel->play();
    channel->stop();
    EXPECT_TRUE(channel->stopped());
    channel->resume();  // a stopped channel does not resume
    EXPECT_FALSE(channel->isPlaying());
    // rewind() on a stopped channel starts it playing from the start.
    channel->rewind();
    EXPECT_TRUE(channel->isPlaying());
    channel->pause();
    EXPECT_TRUE(channel->paused());
    channel->resume();
    EXPECT_TRUE(channel->isPlaying());

    // Disabling leaves the channel silent at the start of its file.
    channel->setEnabled(false);
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_DOUBLE_EQ(channel->audioSourcePlayer()->currentTime(), 0.0);
    channel->play();
    // While the channel is disabled, play() is ignored.
    EXPECT_FALSE(channel->isPlaying());
    channel->setEnabled(true);
    channel->play();
    EXPECT_TRUE(channel->isPlaying());

    // Zero loops means one pass, so the 0.25 s tone ends within the 3 s wait, and its finish
    // reaches the delegate only once the main-thread queue runs.
    channel->setNumberOfLoops(0);
    channel->load(audioData("tone.WAV"));
    channel->play();
    ASSERT_TRUE(waitFor([&] { return !channel->isPlaying(); }, 3.0));
    runMainThreadQueue();
    EXPECT_EQ(delegate.finished, 1);

    channel->release();
    engine->release();
    drainPool();
}

// Music has a context of its own on the effects' device, made once: a
// channel changing its file keeps it. It goes with the device, and the next
// engine's music plays in a context on the new device.
TEST_F(FilePlayerTest, MusicKeepsOneContextOnTheEffectsDeviceUntilTheDeviceCloses) {
    // The second round checks that, once the first engine and its device are gone, a new engine's
    // music gets a context on its own device and plays.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AuSoundEngine* engine = AuSoundEngine::create();
        engine->retain();
        AuLongAudioSource* channel = AuLongAudioSource::create();
        channel->retain();
        drainPool();
        channel->load(audioData("tone.mp3"));
        ALCcontext* music = channel->audioSourcePlayer()->openALContext();
        ASSERT_NE(music, nullptr);
        EXPECT_NE(music, engine->openALContext());
        EXPECT_EQ(alcGetContextsDevice(music), alcGetContextsDevice(engine->openALContext()));
        channel->load(audioData("second.mp3"));
        EXPECT_EQ(channel->audioSourcePlayer()->openALContext(), music);
        channel->play();
        ASSERT_TRUE(waitFor([&] { return channel->audioSourcePlayer()->currentTime() > 0.05; }, 2.0));
        EXPECT_EQ(sourceState(*channel->audioSourcePlayer()), AL_PLAYING);
        channel->release();
        engine->release();
        drainPool();
    }
}

}  // namespace
}  // namespace tessel::test

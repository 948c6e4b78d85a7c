/*
 * Drives the facade from sound::SimpleAudioEngine::getInstance. Through the platform engine from
 * sharedEngine, it then checks what reached the audio manager, the buffer manager, the sound
 * engine and the OpenAL sources themselves. playEffect returns OpenAL source names, so pitch,
 * gain, position and state are read straight back with alGetSource calls. The fixture adds the
 * test data directory as a search path, so bare names such as tone.WAV resolve to full paths. The
 * later tests read the heard levels in both OpenAL contexts. They show that the music volume, the
 * effects volume, the two mutes and the two faders each reach only their own target.
 */
#include <AL/al.h>

#include <cmath>

#include "audio_fixture.h"
#include "tessel/audio/buffer_manager.h"
#include "tessel/audio/file_player.h"
#include "tessel/audio/long_audio_context.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/property_modifier.h"
#include "tessel/audio/simple_audio_engine.h"
#include "tessel/audio/sound_source.h"

namespace tessel::test {
namespace {

class SimpleAudioEngineTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        // Added after the base SetUp, so every test's file lookups find the audio test data.
        FileUtils::getInstance()->addSearchPath(audioData(""));
    }
    sound::SimpleAudioEngine* facade() { return sound::SimpleAudioEngine::getInstance(); }
    SimpleAudioEngine* platform() { return SimpleAudioEngine::sharedEngine(); }
};

TEST_F(SimpleAudioEngineTest, VolumesAreClampedOnTheWayIn) {
    // Each pair holds the value given and the value expected after clamping to 0..1; NaN becomes 1
    // and minus infinity becomes 0.
    const std::pair<float, float> cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f},
                                             {0.0f, 0.0f}, {NAN, 1.0f},   {-INFINITY, 0.0f}};
    for (auto [given, sent] : cases) {
        facade()->setBackgroundMusicVolume(given);
        // The clamped value must appear both on the background music source and in what the facade
        // reports.
        EXPECT_EQ(platform()->audioManager()->backgroundMusic()->volume(), sent) << given;
        EXPECT_EQ(facade()->getBackgroundMusicVolume(), sent) << given;
        facade()->setEffectsVolume(given);
        EXPECT_FLOAT_EQ(facade()->getEffectsVolume(), sent) << given;
    }
}

TEST_F(SimpleAudioEngineTest, EffectsLoadOncePlayOnFreeSourcesAndAnswerForMissingFiles) {
    EXPECT_EQ(facade()->playEffect("missing.wav"), kAuSoundMuted);
    // The arguments after the name are loop, pitch, pan and gain, as the pitch 1.2 and gain 0.3
    // read back below confirm.
    uint32_t first = facade()->playEffect("tone.WAV", true, 1.2f, 0.4f, 0.3f);
    uint32_t second = facade()->playEffect("tone.WAV");
    EXPECT_NE(first, kAuSoundMuted);
    // Two plays of one file land on different sources.
    EXPECT_NE(first, second);
    AuBufferManager* buffers = platform()->bufferManager();
    std::string full = FileUtils::getInstance()->fullPathForFilename("tone.WAV");
    // With false the manager only looks the file up, keyed by the full path the search resolved.
    EXPECT_EQ(buffers->bufferForFile(full, false), 0);  // the missing file's id came back
    EXPECT_EQ(buffers->bufferForFile(audioData("stereo.mp3"), true), 1);  // one load for tone.WAV

    float pitch = 0, gain = 0;
    alGetSourcef(first, AL_PITCH, &pitch);
    alGetSourcef(first, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(pitch, 1.2f);
    EXPECT_FLOAT_EQ(gain, 0.3f);
    ALint state = 0;
    // Pause and resume act on that one source, and OpenAL's own state is read after each call.
    facade()->pauseEffect(first);
    alGetSourcei(first, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    facade()->resumeEffect(first);
    alGetSourcei(first, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    facade()->pauseAllEffects();
    facade()->resumeAllEffects();
    facade()->stopEffect(first);
    alGetSourcei(first, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    facade()->stopEffect(kAuSoundMuted);  // harmless

    // Pans are limited to -1..1; a gain of 0 plays silently.
    for (auto [given, placed] : {std::pair<float, float>{3.0f, 1.0f}, {-7.0f, -1.0f}, {0.25f, 0.25f}, {NAN, 0.0f}}) {
        uint32_t id = facade()->playEffect("tone.WAV", false, 1.0f, given, 0.0f);
        float position[3] = {};
        alGetSourcefv(id, AL_POSITION, position);
        EXPECT_EQ(position[0], placed) << given;
        alGetSourcef(id, AL_GAIN, &gain);
        EXPECT_EQ(gain, 0.0f);
    }
    // A looping effect gives stopAllEffects something to stop.
    facade()->playEffect("tone.WAV", true);
    facade()->stopAllEffects();

    // Preload, unload and preload again loads the file twice, into one id.
    facade()->preloadEffect("stereo.wav");
    // The lookup-only call finds a non-negative id only because the preload loaded the file.
    int id = buffers->bufferForFile(FileUtils::getInstance()->fullPathForFilename("stereo.wav"), false);
    ASSERT_GE(id, 0);
    facade()->unloadEffect("stereo.wav");
    // Unloading invalidates the id in the sound engine, and preloading again makes the same id
    // valid once more.
    EXPECT_FALSE(platform()->soundEngine()->validateBufferId(id));
    facade()->preloadEffect("stereo.wav");
    EXPECT_TRUE(platform()->soundEngine()->validateBufferId(id));

    // soundSourceForFile loads on demand and returns a source, or nullptr when the file cannot be
    // read.
    AuSoundSource* held = platform()->soundSourceForFile(audioData("tone.mp3"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(platform()->soundSourceForFile(audioData("missing.mp3")), nullptr);
    drainPool();
}

TEST_F(SimpleAudioEngineTest, MusicPlaysPausesResumesRewindsAndIsReplaced) {
    EXPECT_TRUE(facade()->willPlayBackgroundMusic());
    facade()->preloadBackgroundMusic("tone.mp3");
    // Preloading alone does not start playback.
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    facade()->playBackgroundMusic("second.mp3", true);
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    AuLongAudioSource* music = platform()->audioManager()->backgroundMusic();
    // The stored path is the full path found on the search path, not the name given.
    EXPECT_EQ(music->audioSourceFilePath(), audioData("second.mp3"));
    facade()->pauseBackgroundMusic();
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    facade()->resumeBackgroundMusic();
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    facade()->rewindBackgroundMusic();
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    // A new file replaces the one playing on the same music source; without the loop flag the loop
    // count is 0.
    facade()->playBackgroundMusic("tone.mp3");
    EXPECT_EQ(music->audioSourceFilePath(), audioData("tone.mp3"));
    EXPECT_EQ(music->numberOfLoops(), 0);
    facade()->stopBackgroundMusic();
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    facade()->resumeBackgroundMusic();  // only paused music resumes
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    // A missing file leaves nothing playing.
    facade()->playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
}

// The game sets music 0.5 and effects 0.45; a player who switches effects
// off still hears the music. The manager's mute silences both.
TEST_F(SimpleAudioEngineTest, TheMusicsLevelIsTheMusicVolumeAloneWhateverTheEffectsVolume) {
    // Each row gives one mute and volume setting and the levels expected from the music and from a
    // fresh effect played at gain 1.
    struct Case {
        const char* what;
        float effectsVolume;
        bool engineMuted;
        bool managerMuted;
        float music;   // heard
        float effect;  // heard, of an effect played at gain 1
    };
    // Effects are heard at the effects volume and music at 0.5; the sound engine's mute silences
    // effects only and the manager's mute silences both, and each mute row is followed by one that
    // undoes it.
    const Case cases[] = {
        {"effects at 1", 1.0f, false, false, 0.5f, 1.0f},
        {"effects at 0.45", 0.45f, false, false, 0.5f, 0.45f},
        {"effects off", 0.0f, false, false, 0.5f, 0.0f},
        {"the sound engine muted", 0.45f, true, false, 0.5f, 0.0f},
        {"the sound engine unmuted", 0.45f, false, false, 0.5f, 0.45f},
        {"the manager muted", 0.45f, false, true, 0.0f, 0.0f},
        {"the manager unmuted", 0.45f, false, false, 0.5f, 0.45f},
    };
    facade()->playBackgroundMusic("second.mp3", true);
    facade()->setBackgroundMusicVolume(0.5f);
    AuSoundEngine* engine = platform()->audioManager()->soundEngine();
    AuFilePlayer* music = platform()->audioManager()->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(music->openALContext(), nullptr);
    // One output device mixes both.
    EXPECT_EQ(alcGetContextsDevice(music->openALContext()), alcGetContextsDevice(engine->openALContext()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        facade()->setEffectsVolume(c.effectsVolume);
        engine->setMute(c.engineMuted);
        platform()->setMute(c.managerMuted);
        EXPECT_FLOAT_EQ(facade()->getEffectsVolume(), c.effectsVolume);
        EXPECT_FLOAT_EQ(facade()->getBackgroundMusicVolume(), 0.5f);
        // A fresh effect in each row shows the settings in force when it starts.
        const uint32_t effect = facade()->playEffect("tone.WAV");
        ASSERT_NE(effect, kAuSoundMuted);
        EXPECT_FLOAT_EQ(heardLevel(engine->openALContext(), effect), c.effect);
        EXPECT_FLOAT_EQ(heardLevel(music->openALContext(), music->sourceName()), c.music);
    }
    // With the effects off the music goes on playing.
    facade()->setEffectsVolume(0.0f);
    const double at = music->currentTime();
    // Waits up to two seconds for the playback time to move more than 0.1 s past where it stood.
    ASSERT_TRUE(waitFor([&] { return music->currentTime() > at + 0.1; }, 2.0));
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
}

// A fade of the music changes the music alone, a fade of the master gain the
// effects alone.
TEST_F(SimpleAudioEngineTest, FadesOfTheMusicAndOfTheMasterGainKeepToTheirOwnTargets) {
    facade()->playBackgroundMusic("second.mp3", true);
    facade()->setBackgroundMusicVolume(0.5f);
    AuAudioManager* manager = platform()->audioManager();
    AuSoundEngine* engine = manager->soundEngine();
    AuFilePlayer* music = manager->backgroundMusic()->audioSourcePlayer();
    const uint32_t effect = facade()->playEffect("tone.WAV", true);
    // One fader takes the master gain from 1 to 0 and the other takes the music from 0.5 to 0.1;
    // modify takes the fraction done, so 0.5 gives the midpoint.
    AuSoundEngineFader* effectsFade = AuSoundEngineFader::create(engine, 0, 1.0f, 0.0f);
    AuLongAudioSourceFader* musicFade = AuLongAudioSourceFader::create(manager->backgroundMusic(), 0, 0.5f, 0.1f);
    effectsFade->modify(0.5f);
    EXPECT_FLOAT_EQ(heardLevel(engine->openALContext(), effect), 0.5f);
    EXPECT_FLOAT_EQ(heardLevel(music->openALContext(), music->sourceName()), 0.5f);
    effectsFade->modify(1.0f);
    EXPECT_FLOAT_EQ(heardLevel(engine->openALContext(), effect), 0.0f);
    EXPECT_FLOAT_EQ(heardLevel(music->openALContext(), music->sourceName()), 0.5f);
    musicFade->modify(0.5f);
    // Halfway from 0.5 to 0.1 is 0.3.
    EXPECT_FLOAT_EQ(heardLevel(music->openALContext(), music->sourceName()), 0.3f);
    musicFade->modify(1.0f);
    EXPECT_FLOAT_EQ(heardLevel(music->openALContext(), music->sourceName()), 0.1f);
    // The music fade left the master gain where the effects fade put it.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    facade()->stopAllEffects();
}

TEST_F(SimpleAudioEngineTest, MuteAndEnableAreSentOnlyWhenTheyChange) {
    // The platform engine passes its mute on to the manager.
    platform()->setMute(true);
    EXPECT_TRUE(platform()->audioManager()->mute());
    platform()->audioManager()->setMute(false);
    // The manager was unmuted directly, yet repeating true changes nothing, because the platform
    // forwards only a change from the value it last set.
    platform()->setMute(true);  // unchanged
    EXPECT_FALSE(platform()->audioManager()->mute());
    platform()->setEnabled(false);
    EXPECT_FALSE(platform()->audioManager()->enabled());
    // While disabled, playEffect answers kAuSoundMuted.
    EXPECT_EQ(facade()->playEffect("tone.WAV"), kAuSoundMuted);
    platform()->setEnabled(true);
    EXPECT_NE(facade()->playEffect("tone.WAV"), kAuSoundMuted);
}

TEST_F(SimpleAudioEngineTest, WithoutAnOutputDeviceEverythingIsASilentNoOp) {
    // Naming an output device that does not exist leaves the engine with no device.
    AuSoundEngine::setOutputDeviceName("no such output device");
    LogCapture logs;
    facade()->preloadEffect("tone.WAV");
    EXPECT_EQ(facade()->playEffect("tone.WAV"), kAuSoundMuted);
    facade()->playBackgroundMusic("second.mp3", true);
    EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
    facade()->pauseBackgroundMusic();
    facade()->resumeBackgroundMusic();
    facade()->rewindBackgroundMusic();
    facade()->setEffectsVolume(0.5f);
    facade()->pauseAllEffects();
    facade()->stopAllEffects();
    facade()->stopBackgroundMusic();
    AuSoundEngine::setOutputDeviceName("");
    // All the calls above together produce exactly one log line.
    EXPECT_EQ(logs.count(), 1u);
}

}  // namespace
}  // namespace tessel::test

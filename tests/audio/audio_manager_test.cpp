#include <AL/alc.h>

#include <string>
#include <vector>

#include "audio_fixture.h"
#include "tessel/audio/buffer_manager.h"
#include "tessel/audio/file_player.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/pcm_data.h"

namespace tessel::test {
namespace {

using AudioManagerTest = AudioFixture;

TEST_F(AudioManagerTest, ModesChooseTheCategoryAndWhetherMusicMayPlay) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    const Case cases[] = {
        {0, false, AuAudioSession::kCategoryAmbient, false},
        {1, true, AuAudioSession::kCategorySoloAmbient, true},
        {2, false, AuAudioSession::kCategorySoloAmbient, true},
        {2, true, AuAudioSession::kCategoryAmbient, false},
        {3, true, AuAudioSession::kCategoryPlayback, true},
        {4, false, AuAudioSession::kCategoryPlayAndRecord, true},
        {9, true, AuAudioSession::kCategoryAmbient, false},
        {-1, false, AuAudioSession::kCategorySoloAmbient, true},
    };
    AuAudioManager* manager = AuAudioManager::sharedManager();
    EXPECT_EQ(manager->mode(), 2);  // never configured
    EXPECT_EQ(AuAudioManager::sharedManagerState(), AuAudioManager::kInitialised);
    for (const Case& c : cases) {
        AuAudioSession::shared().setOtherAudioPlaying(c.otherAudio);
        manager->setMode(c.mode);
        EXPECT_EQ(manager->audioSessionCategory(), c.category) << c.mode;
        EXPECT_EQ(AuAudioSession::shared().category(), c.category) << c.mode;
        EXPECT_EQ(manager->willPlayBackgroundMusic(), c.music) << c.mode << " " << c.otherAudio;
    }
    EXPECT_FALSE(manager->isDeviceMuted());
    AuAudioSession::shared().setCurrentRoute("");
    EXPECT_TRUE(manager->isDeviceMuted());
}

TEST_F(AudioManagerTest, IsMadeOnceWithTheConfiguredModeAlsoAsynchronously) {
    int announced = 0;
    AuNotificationCenter::instance().addObserver(kAuN_AudioManagerInitialised, this, [&] { ++announced; });
    AuAudioManager::initAsynchronously(3);
    EXPECT_NE(AuAudioManager::sharedManagerState(), AuAudioManager::kNotInitialised);
    AuAudioManager::initAsynchronously(1);  // only one creation runs
    AuAudioManager* manager = AuAudioManager::sharedManager();
    EXPECT_EQ(manager, AuAudioManager::sharedManager());
    EXPECT_EQ(manager->mode(), 3);
    AuAudioManager::end();  // waits for the creating thread
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(AuAudioManager::existingManager(), nullptr);
    AuAudioManager::configure(0);
    EXPECT_EQ(AuAudioManager::sharedManager()->mode(), 0);
}

TEST_F(AudioManagerTest, BackgroundMusicLoopsAndIsHeldBackWhileOtherAudioPlays) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->playBackgroundMusic(audioData("tone.mp3"), false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
    manager->stopBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    AuAudioSession::shared().setOtherAudioPlaying(true);
    manager->setMode(2);
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    EXPECT_EQ(manager->backgroundMusic()->audioSourceFilePath(), audioData("second.mp3"));
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    AuAudioSession::shared().setOtherAudioPlaying(false);
    manager->setMode(2);
    manager->playBackgroundMusic(audioData("tone.mp3"), true);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->setMute(true);
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();  // not while muted
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(false);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->rewindBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(manager->audioSourceLoad(audioData("tone.WAV"), 1), manager->audioSourceForChannel(1));
    EXPECT_EQ(manager->audioSourceLoad(audioData("tone.WAV"), 5), nullptr);
}

TEST_F(AudioManagerTest, MuteAndEnableReachTheEngineAndBothChannels) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(1)->mute());
    manager->audioSourceForChannel(1)->setMute(false);
    manager->setMute(true);  // unchanged: nothing is passed on
    EXPECT_FALSE(manager->audioSourceForChannel(1)->mute());
    manager->setMute(false);
    EXPECT_FALSE(manager->soundEngine()->mute());
    manager->setEnabled(false);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    EXPECT_FALSE(manager->audioSourceForChannel(0)->enabled());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->enabled());
    manager->playBackgroundMusic(audioData("tone.mp3"), true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setEnabled(true);
    EXPECT_TRUE(manager->soundEngine()->enabled());
}

TEST_F(AudioManagerTest, MusicPausedByTheApplicationComesBackOnlyIfItWasPlaying) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    manager->setResignBehavior(AuAudioManager::kResignStopAndResume, true);
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    ASSERT_TRUE(waitFor([&] { return manager->backgroundMusic()->audioSourcePlayer()->currentTime() > 0.1; }, 2.0));
    manager->applicationWillResignActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(AuAudioSession::shared().category(), AuAudioSession::kCategoryAmbient);
    EXPECT_GT(manager->backgroundMusic()->systemPauseLocation(), 0.1);
    manager->applicationDidBecomeActive();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(AuAudioSession::shared().category(), AuAudioSession::kCategorySoloAmbient);

    // Music switched off before the application left stays off.
    manager->stopBackgroundMusic();
    manager->applicationWillResignActive();
    manager->applicationDidBecomeActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    manager->setResignBehavior(AuAudioManager::kResignStopAll, false);
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    manager->applicationWillResignActive();
    manager->applicationDidBecomeActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->applicationDidBecomeActive();  // without resigning first: nothing

    manager->playBackgroundMusic(audioData("second.mp3"), true);
    manager->applicationWillTerminate();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, InterruptionsDropAndRestoreTheContextRetryingTheSession) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    ALCcontext* context = manager->soundEngine()->openALContext();
    ASSERT_NE(context, nullptr);
    std::vector<double> waits;
    int failuresLeft = 3;
    AuAudioSession::shared().setSleeper([&](double s) { waits.push_back(s); });
    AuAudioSession::shared().setActivationHook([&](bool active) { return !active || failuresLeft-- <= 0; });

    manager->beginInterruption();
    EXPECT_TRUE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(manager->audioSessionActive());
    manager->endInterruption();
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(waits, (std::vector<double>{0.5, 0.5, 0.5}));  // 1.5 s in all
    EXPECT_TRUE(manager->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), context);

    // Never succeeding: ten retries, then the context comes back anyway.
    waits.clear();
    failuresLeft = 100;
    manager->beginInterruption();
    manager->endInterruption();
    EXPECT_EQ(waits.size(), 10u);
    EXPECT_EQ(alcGetCurrentContext(), context);

    // A play that fails for want of a context brings it back.
    failuresLeft = 0;
    std::vector<uint8_t> samples(100, 0);
    ASSERT_TRUE(manager->soundEngine()->loadBufferFromData(0, samples.data(), kAuFormatMono8, 100, 8000));
    manager->beginInterruption();
    EXPECT_EQ(manager->soundEngine()->playSound(0, 0, 1, 0, 1, false), kAuSoundNoSource);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_NE(manager->soundEngine()->playSound(0, 0, 1, 0, 1, false), kAuSoundNoSource);
}

TEST_F(AudioManagerTest, TellsTheCompletionListenerWhenMusicEnds) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    int done = 0;
    manager->setBackgroundMusicCompletionListener([&] { ++done; });
    manager->playBackgroundMusic(audioData("tone.WAV"), false);
    ASSERT_TRUE(waitFor([&] { return !manager->isBackgroundMusicPlaying(); }, 3.0));
    runMainThreadQueue();
    EXPECT_EQ(done, 1);
}

TEST_F(AudioManagerTest, ACompletionListenerMayClearOrReplaceItselfOrEndTheManager) {
    // Longer than any string kept inside its own object: a freed one is caught.
    const std::string level = "level-name-long-enough-to-live-on-the-heap";
    enum Change { kClear, kReplace, kEnd };
    for (Change change : {kClear, kReplace, kEnd}) {
        AuAudioManager* manager = AuAudioManager::sharedManager();
        std::vector<std::string> heard;
        manager->setBackgroundMusicCompletionListener([&heard, manager, level, change] {
            if (change == kClear) manager->setBackgroundMusicCompletionListener(nullptr);
            if (change == kReplace) manager->setBackgroundMusicCompletionListener([&heard] { heard.push_back("next"); });
            if (change == kEnd) AuAudioManager::end();
            heard.push_back(level);
        });
        for (int play = 0; play < (change == kEnd ? 1 : 2); ++play) {
            manager->playBackgroundMusic(audioData("tone.WAV"), false);
            ASSERT_TRUE(waitFor([&] { return !manager->isBackgroundMusicPlaying(); }, 3.0)) << change;
            runMainThreadQueue();
        }
        const std::vector<std::string> expected[] = {{level}, {level, "next"}, {level}};
        EXPECT_EQ(heard, expected[change]) << change;
        EXPECT_EQ(AuAudioManager::existingManager() == nullptr, change == kEnd) << change;
        AuAudioManager::end();
    }
}

}  // namespace
}  // namespace tessel::test

/*
 * Drives the shared audio manager through its modes, background music, mute and enable switches,
 * the headless platform layer's focus and termination notices, interruptions and completion
 * listeners, checking both the manager's answers and what reaches the session and OpenAL. Each
 * test takes the manager from sharedManager, which makes one on first use; tests that loop over
 * cases call end() at the close of each case so the next one starts with a fresh manager. Playback
 * runs on audio threads in real time, so the tests poll with waitFor, and main-thread callbacks
 * are delivered only when runMainThreadQueue runs the scheduler.
 */
#include <AL/alc.h>

#include <string>
#include <vector>

#include "audio_fixture.h"
#include "platform/linux/scene_application.h"
#include "tessel/audio/buffer_manager.h"
#include "tessel/audio/file_player.h"
#include "tessel/audio/interrupt_target_group.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/pcm_data.h"
#include "tessel/core/application_notices.h"
#include "tessel/platform/linux/gl_view_impl.h"

namespace tessel::test {
namespace {

using AudioManagerTest = AudioFixture;
using test::SceneApplication;

TEST_F(AudioManagerTest, ModesChooseTheCategoryAndWhetherMusicMayPlay) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    // Mode 2 depends on other audio: with none it takes solo ambient and plays music, with some it
    // takes ambient and holds the music back. Modes outside 0 to 4 do not share one default: 9
    // behaves like mode 0 and -1 like mode 2 with no other audio.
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
    // A manager made without configure starts in mode 2.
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
    // An empty route counts as a muted device.
    AuAudioSession::shared().setCurrentRoute("");
    EXPECT_TRUE(manager->isDeviceMuted());
}

TEST_F(AudioManagerTest, IsMadeOnceWithTheConfiguredModeAlsoAsynchronously) {
    int announced = 0;
    AuNotificationCenter::instance().addObserver(kAuN_AudioManagerInitialised, this, [&] { ++announced; });
    // Asynchronous creation is already under way when the call returns, so the state has left
    // not-initialised.
    AuAudioManager::initAsynchronously(3);
    EXPECT_NE(AuAudioManager::sharedManagerState(), AuAudioManager::kNotInitialised);
    AuAudioManager::initAsynchronously(1);  // only one creation runs
    AuAudioManager* manager = AuAudioManager::sharedManager();
    EXPECT_EQ(manager, AuAudioManager::sharedManager());
    // The first requested mode, 3, is kept; the second asynchronous call with mode 1 made no
    // manager of its own.
    EXPECT_EQ(manager->mode(), 3);
    AuAudioManager::end();  // waits for the creating thread
    // The initialised notice went out once, for the single creation.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(AuAudioManager::existingManager(), nullptr);
    // Configuring after end sets the mode the next manager is made with.
    AuAudioManager::configure(0);
    EXPECT_EQ(AuAudioManager::sharedManager()->mode(), 0);
}

TEST_F(AudioManagerTest, BackgroundMusicLoopsAndIsHeldBackWhileOtherAudioPlays) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    // Looping is stored as -1 loops and a single play as 0.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->playBackgroundMusic(audioData("tone.mp3"), false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
    manager->stopBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    // With other audio playing in mode 2, the file is taken as the music but not played, and
    // pausing and resuming do not start it.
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
    // Mute blocks resuming, so the pause and resume leave the music stopped until mute is lifted.
    manager->setMute(true);
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();  // not while muted
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(false);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->rewindBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // Only channels 0 and 1 exist: channel 2 is null, and loading into channel 5 gives null.
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    // Loading into channel 1 returns that channel's own source.
    EXPECT_EQ(manager->audioSourceLoad(audioData("tone.WAV"), 1), manager->audioSourceForChannel(1));
    EXPECT_EQ(manager->audioSourceLoad(audioData("tone.WAV"), 5), nullptr);
}

TEST_F(AudioManagerTest, MuteAndEnableReachTheEngineAndBothChannels) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(0)->mute());
    EXPECT_TRUE(manager->audioSourceForChannel(1)->mute());
    // The manager passes on only changes: setting mute to true again leaves the channel unmuted by
    // hand as it is.
    manager->audioSourceForChannel(1)->setMute(false);
    manager->setMute(true);  // unchanged: nothing is passed on
    EXPECT_FALSE(manager->audioSourceForChannel(1)->mute());
    manager->setMute(false);
    EXPECT_FALSE(manager->soundEngine()->mute());
    manager->setEnabled(false);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    EXPECT_FALSE(manager->audioSourceForChannel(0)->enabled());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->enabled());
    // While disabled, asking for music plays nothing.
    manager->playBackgroundMusic(audioData("tone.mp3"), true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setEnabled(true);
    EXPECT_TRUE(manager->soundEngine()->enabled());
}

TEST_F(AudioManagerTest, MusicPausedByTheApplicationComesBackOnlyIfItWasPlaying) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    manager->setResignBehavior(AuAudioManager::kResignStopAndResume, true);
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    // Waiting until 0.1 s has played makes the position saved at resign measurably past the start.
    ASSERT_TRUE(waitFor([&] { return manager->backgroundMusic()->audioSourcePlayer()->currentTime() > 0.1; }, 2.0));
    manager->applicationWillResignActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(AuAudioSession::shared().category(), AuAudioSession::kCategoryAmbient);
    // Stop and resume records where the music was, so it can come back there.
    EXPECT_GT(manager->backgroundMusic()->systemPauseLocation(), 0.1);
    manager->applicationDidBecomeActive();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(AuAudioSession::shared().category(), AuAudioSession::kCategorySoloAmbient);

    // Music switched off before the application left stays off.
    manager->stopBackgroundMusic();
    manager->applicationWillResignActive();
    manager->applicationDidBecomeActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    // Stop all does not bring music back after activation.
    manager->setResignBehavior(AuAudioManager::kResignStopAll, false);
    manager->playBackgroundMusic(audioData("second.mp3"), true);
    manager->applicationWillResignActive();
    manager->applicationDidBecomeActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // A second activation with no resign before it changes nothing.
    manager->applicationDidBecomeActive();  // without resigning first: nothing

    manager->playBackgroundMusic(audioData("second.mp3"), true);
    // Terminating stops the music.
    manager->applicationWillTerminate();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// Asked to handle resigning itself, the manager hears the platform layer's
// focus lost and focus gained (here the headless view's, as a device's view
// would report them) once each; not asked, it hears nothing.
TEST_F(AudioManagerTest, AutoHandledResignAndActivateFollowThePlatformsFocus) {
    GLViewImpl* view = GLViewImpl::createHeadless("audio", 16, 16);
    ASSERT_NE(view, nullptr);
    pinGLDriverLibraries();  // so that the leak check tells the driver's own leftovers apart
    const char* const ambient = AuAudioSession::kCategoryAmbient;
    const char* const solo = AuAudioSession::kCategorySoloAmbient;
    const struct {
        const char* what;
        int behavior;
        bool autoHandle;
        bool playingWhileUnfocused;
        const char* categoryWhileUnfocused;
        bool playingAfter;
    } cases[] = {
        {"do nothing, handled", AuAudioManager::kResignDoNothing, true, true, ambient, true},
        {"stop and resume, handled", AuAudioManager::kResignStopAndResume, true, false, ambient, true},
        {"stop all, handled", AuAudioManager::kResignStopAll, true, false, ambient, false},
        {"stop and resume, not handled", AuAudioManager::kResignStopAndResume, false, true, solo, true},
        {"stop all, not handled", AuAudioManager::kResignStopAll, false, true, solo, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AuAudioManager* manager = AuAudioManager::sharedManager();
        manager->setResignBehavior(c.behavior, c.autoHandle);
        manager->playBackgroundMusic(audioData("second.mp3"), true);
        ASSERT_TRUE(manager->isBackgroundMusicPlaying());
        view->handleFocusLost();
        // Lost already: told once (a second resign would forget that the
        // music played, and it would not come back).
        view->handleFocusLost();
        // When handled, the manager hears the focus loss once, so a second loss does not overwrite
        // the record that music was playing; when not handled, the music plays on and the category
        // stays solo ambient.
        EXPECT_EQ(manager->isBackgroundMusicPlaying(), c.playingWhileUnfocused);
        EXPECT_EQ(AuAudioSession::shared().category(), c.categoryWhileUnfocused);
        view->handleFocusGained();
        view->handleFocusGained();
        EXPECT_EQ(manager->isBackgroundMusicPlaying(), c.playingAfter);
        // Whatever the case, regaining focus leaves the solo-ambient category.
        EXPECT_EQ(AuAudioSession::shared().category(), solo);
        // The next case's manager starts afresh; this one hears nothing more.
        AuAudioManager::end();
    }
}

// What is heard of the background music: nothing while its player is not
// playing, else its gain times the listener gain of its context.
float heardMusic(AuAudioManager* manager) {
    // No player or a player that is not playing counts as silence, so paused and stopped music
    // both read 0.
    AuFilePlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    if (!player || !player->isPlaying()) return 0.0f;
    return heardLevel(player->openALContext(), player->sourceName());
}

// The music across focus changes that the manager handles itself, driven
// through the headless view's focus path (the application's own hooks run
// first, then the manager). Stop and resume plays again what played when
// the focus went, leaves music the program paused paused (for the
// program's resume, from where it was paused) and music it stopped stopped.
TEST_F(AudioManagerTest, WhatIsHeardAcrossAutoHandledFocusChanges) {
    enum Before { kPlaying, kPausedByTheProgram, kStoppedByTheProgram, kDisabledByTheProgram, kHooksPauseAndResume };
    enum After { kNothing, kManagerResume, kChannelResume, kPlay, kEnableAndResume };
    // Every playing row expects L itself, since the music's source gain is set to L below.
    constexpr float L = 0.5f;  // the music volume
    const struct {
        const char* what;
        int behavior;
        Before before;
        int focusChanges;
        After after;
        float heardBefore, heardUnfocused, heardRefocused, heardAfter;
    } rows[] = {
        {"stop and resume, playing, one change", AuAudioManager::kResignStopAndResume, kPlaying, 1, kNothing,
         L, 0, L, L},
        {"stop and resume, playing, two changes", AuAudioManager::kResignStopAndResume, kPlaying, 2, kNothing,
         L, 0, L, L},
        {"stop and resume, paused, one change, resumed", AuAudioManager::kResignStopAndResume,
         kPausedByTheProgram, 1, kManagerResume, 0, 0, 0, L},
        {"stop and resume, paused, two changes, resumed", AuAudioManager::kResignStopAndResume,
         kPausedByTheProgram, 2, kManagerResume, 0, 0, 0, L},
        {"stop and resume, paused, one change, the channel resumed", AuAudioManager::kResignStopAndResume,
         kPausedByTheProgram, 1, kChannelResume, 0, 0, 0, L},
        {"stop and resume, paused, two changes, played", AuAudioManager::kResignStopAndResume,
         kPausedByTheProgram, 2, kPlay, 0, 0, 0, L},
        {"stop and resume, stopped, one change, played", AuAudioManager::kResignStopAndResume,
         kStoppedByTheProgram, 1, kPlay, 0, 0, 0, L},
        {"stop and resume, stopped, two changes, played", AuAudioManager::kResignStopAndResume,
         kStoppedByTheProgram, 2, kPlay, 0, 0, 0, L},
        {"stop and resume, stopped, one change, resumed", AuAudioManager::kResignStopAndResume,
         kStoppedByTheProgram, 1, kManagerResume, 0, 0, 0, 0},
        {"stop and resume, disabled, one change, enabled and resumed", AuAudioManager::kResignStopAndResume,
         kDisabledByTheProgram, 1, kEnableAndResume, 0, 0, 0, L},
        {"do nothing, disabled, one change, enabled and resumed", AuAudioManager::kResignDoNothing,
         kDisabledByTheProgram, 1, kEnableAndResume, 0, 0, 0, L},
        {"stop and resume, the hooks pause and resume, one change", AuAudioManager::kResignStopAndResume,
         kHooksPauseAndResume, 1, kNothing, L, 0, L, L},
        {"stop and resume, the hooks pause and resume, two changes", AuAudioManager::kResignStopAndResume,
         kHooksPauseAndResume, 2, kNothing, L, 0, L, L},
        {"do nothing, paused, one change, resumed", AuAudioManager::kResignDoNothing, kPausedByTheProgram, 1,
         kManagerResume, 0, 0, 0, L},
        {"do nothing, the hooks pause and resume", AuAudioManager::kResignDoNothing, kHooksPauseAndResume, 1,
         kNothing, L, 0, L, L},
        {"stop all, paused, one change, resumed", AuAudioManager::kResignStopAll, kPausedByTheProgram, 1,
         kManagerResume, 0, 0, 0, 0},
        {"stop all, paused, one change, played", AuAudioManager::kResignStopAll, kPausedByTheProgram, 1, kPlay, 0,
         0, 0, L},
    };
    // The application must exist for the view's focus changes to run its hooks before the
    // manager's.
    SceneApplication app;  // the running application, whose hooks the view calls
    GLViewImpl* view = GLViewImpl::createHeadless("audio", 16, 16);
    ASSERT_NE(view, nullptr);
    pinGLDriverLibraries();  // so that the leak check tells the driver's own leftovers apart
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AuAudioManager* manager = AuAudioManager::sharedManager();
        AuLongAudioSource* music = manager->backgroundMusic();
        manager->setResignBehavior(row.behavior, true);
        manager->playBackgroundMusic(audioData("second.mp3"), true);
        music->setVolume(L);
        // Waiting for 0.1 s of playback makes pausedAt a position past the start, so resuming from
        // it can be told apart from restarting.
        ASSERT_TRUE(waitFor([&] { return music->audioSourcePlayer()->currentTime() > 0.1; }, 2.0));
        if (row.before == kHooksPauseAndResume) {
            // These hooks pause and resume through the manager before the manager's own handling
            // runs.
            app.onBackground = [manager] { manager->pauseBackgroundMusic(); };
            app.onForeground = [manager] { manager->resumeBackgroundMusic(); };
        } else {
            app.onBackground = nullptr;
            app.onForeground = nullptr;
        }
        if (row.before == kPausedByTheProgram) manager->pauseBackgroundMusic();
        if (row.before == kStoppedByTheProgram) manager->stopBackgroundMusic();
        if (row.before == kDisabledByTheProgram) manager->setEnabled(false);
        // Read after the program's step, so for paused rows this is where it paused.
        const double pausedAt = music->audioSourcePlayer()->currentTime();
        EXPECT_FLOAT_EQ(heardMusic(manager), row.heardBefore) << "before";

        for (int change = 0; change < row.focusChanges; ++change) {
            SCOPED_TRACE(change + 1);
            view->handleFocusLost();
            EXPECT_FLOAT_EQ(heardMusic(manager), row.heardUnfocused) << "unfocused";
            view->handleFocusGained();
            EXPECT_FLOAT_EQ(heardMusic(manager), row.heardRefocused) << "refocused";
        }

        switch (row.after) {
            case kNothing: break;
            case kManagerResume: manager->resumeBackgroundMusic(); break;
            case kChannelResume: music->resume(); break;
            case kPlay: music->play(); break;
            case kEnableAndResume:
                manager->setEnabled(true);
                manager->resumeBackgroundMusic();
                break;
        }
        EXPECT_FLOAT_EQ(heardMusic(manager), row.heardAfter) << "after the program's step";
        const double at = music->audioSourcePlayer()->currentTime();
        // A pause and resume continues within 0.25 s of where it paused, rather than restarting at
        // 0.
        if (row.before == kPausedByTheProgram && row.heardAfter > 0) {
            // Paused, then resumed: it goes on from where it was paused.
            EXPECT_NEAR(at, pausedAt, 0.25);
        }
        if (row.heardAfter > 0) {
            // The position advancing by 0.05 s shows the music is heard and moving, not merely
            // marked as playing.
            EXPECT_TRUE(waitFor([&] { return music->audioSourcePlayer()->currentTime() > at + 0.05; }, 2.0))
                << "the music moves on";
        }
        // The hooks capture this case's manager, which end() destroys, so they are cleared first.
        app.onBackground = nullptr;
        app.onForeground = nullptr;
        AuAudioManager::end();
    }
}

// The application's run ends (here its frame budget does): the program
// quits, and a manager that handles resigning stops the music.
TEST_F(AudioManagerTest, AutoHandledTerminateFollowsTheEndOfTheApplicationsRun) {
    for (const bool autoHandle : {true, false}) {
        SCOPED_TRACE(autoHandle ? "handled" : "not handled");
        AuAudioManager* manager = AuAudioManager::sharedManager();
        manager->setResignBehavior(AuAudioManager::kResignDoNothing, autoHandle);
        int terminations = 0;
        // The observer is keyed by the counter's address, which is also used to remove it below.
        addApplicationNoticeObserver(&terminations, [&](ApplicationNotice notice) {
            if (notice == ApplicationNotice::WillTerminate) ++terminations;
        });
        {
            SceneApplication app;
            app.onLaunch = [&](Scene*) { manager->playBackgroundMusic(audioData("second.mp3"), true); };
            // Two headless frames end the run, which sends the will-terminate notice once.
            ASSERT_EQ(app.runWith({"--headless", "--frames", "2"}), 0);
        }
        removeApplicationNoticeObserver(&terminations);
        EXPECT_EQ(terminations, 1);
        // A handled manager stops the music on termination; an unhandled one leaves it playing.
        EXPECT_EQ(manager->isBackgroundMusicPlaying(), !autoHandle);
        AuAudioManager::end();
        // The next case and TearDown need a director; getInstance makes one if the run let it go.
        Director::getInstance();
    }
}

// A channel disabled (by the manager, by itself or through an interrupt
// group) and loaded again with the file it holds goes back to the beginning
// silently; enabled and played, it plays. An enabled one restarts.
TEST_F(AudioManagerTest, ADisabledChannelLoadedAgainStaysSilentUntilEnabledAndPlayed) {
    enum Way { kManager, kChannel, kGroup };
    const struct {
        const char* what;
        Way way;
    } cases[] = {{"the manager", kManager}, {"the channel", kChannel}, {"an interrupt group", kGroup}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AuAudioManager* manager = AuAudioManager::sharedManager();
        AuLongAudioSource* music = manager->backgroundMusic();
        AuAudioInterruptTargetGroup* group = AuAudioInterruptTargetGroup::create();
        group->addAudioInterruptTarget(music);
        const auto enable = [&](bool on) {
            if (c.way == kManager) manager->setEnabled(on);
            if (c.way == kChannel) music->setEnabled(on);
            if (c.way == kGroup) group->setEnabled(on);
        };
        // The enabled case first: loading the same file starts it again.
        manager->playBackgroundMusic(audioData("second.mp3"), true);
        ASSERT_TRUE(waitFor([&] { return music->audioSourcePlayer()->currentTime() > 0.15; }, 2.0));
        // While enabled, preloading the file already loaded restarts it: the position drops from
        // past 0.15 s to under 0.1 s.
        manager->preloadBackgroundMusic(audioData("second.mp3"));
        EXPECT_TRUE(manager->isBackgroundMusicPlaying());
        EXPECT_LT(music->audioSourcePlayer()->currentTime(), 0.1);

        ASSERT_TRUE(waitFor([&] { return music->audioSourcePlayer()->currentTime() > 0.15; }, 2.0));
        enable(false);
        EXPECT_FALSE(music->enabled());
        // The game's pattern: preloaded at the start, played later.
        manager->preloadBackgroundMusic(audioData("second.mp3"));
        manager->playBackgroundMusic(audioData("second.mp3"), true);
        manager->rewindBackgroundMusic();
        manager->resumeBackgroundMusic();
        EXPECT_FALSE(manager->isBackgroundMusicPlaying());
        // After 60 ms the position is still exactly 0, showing the disabled channel did not play
        // in the background.
        sleepMs(60);
        EXPECT_DOUBLE_EQ(music->audioSourcePlayer()->currentTime(), 0.0);
        enable(true);
        // Enabling only allows play; the music waits for an explicit play.
        EXPECT_FALSE(manager->isBackgroundMusicPlaying());  // enabling starts nothing
        manager->playBackgroundMusic(audioData("second.mp3"), true);
        EXPECT_TRUE(manager->isBackgroundMusicPlaying());
        ASSERT_TRUE(waitFor([&] { return music->audioSourcePlayer()->currentTime() > 0.05; }, 2.0));
        // Draining the pool frees the autoreleased group, which lets the channel go before the
        // manager is ended.
        drainPool();  // the group lets the channel go before the manager does
        AuAudioManager::end();
    }
}

TEST_F(AudioManagerTest, InterruptionsDropAndRestoreTheContextRetryingTheSession) {
    AuAudioManager* manager = AuAudioManager::sharedManager();
    ALCcontext* context = manager->soundEngine()->openALContext();
    ASSERT_NE(context, nullptr);
    std::vector<double> waits;
    int failuresLeft = 3;
    // The sleeper records each wait instead of sleeping, so retries cost no real time.
    AuAudioSession::shared().setSleeper([&](double s) { waits.push_back(s); });
    // Deactivation always succeeds. Activation fails while the counter is above zero: starting at
    // 3, the checks see 3, 2 and 1 and fail, then 0 succeeds, giving three waits of 0.5 s.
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
    // With 100 failures the retries stop after ten, and the context is made current again all the
    // same.
    failuresLeft = 100;
    manager->beginInterruption();
    manager->endInterruption();
    EXPECT_EQ(waits.size(), 10u);
    EXPECT_EQ(alcGetCurrentContext(), context);

    // A play that fails for want of a context brings it back.
    failuresLeft = 0;
    std::vector<uint8_t> samples(100, 0);
    // 100 silent bytes of 8-bit mono at 8000 Hz go into buffer 0, for a sound that can be played
    // during an interruption.
    ASSERT_TRUE(manager->soundEngine()->loadBufferFromData(0, samples.data(), kAuFormatMono8, 100, 8000));
    manager->beginInterruption();
    // The play during an interruption fails for want of a context, but it ends the interruption
    // and restores the context, so the next play finds a source.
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
    // The listener is queued for the main thread, so it runs only when the scheduler is updated.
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
            // Each change runs before level is pushed, so the push reads the lambda's captures
            // after the listener has been cleared or replaced, or its manager ended.
            if (change == kClear) manager->setBackgroundMusicCompletionListener(nullptr);
            if (change == kReplace) manager->setBackgroundMusicCompletionListener([&heard] { heard.push_back("next"); });
            if (change == kEnd) AuAudioManager::end();
            heard.push_back(level);
        });
        // After end there is no manager to play again, so that case plays once.
        for (int play = 0; play < (change == kEnd ? 1 : 2); ++play) {
            manager->playBackgroundMusic(audioData("tone.WAV"), false);
            ASSERT_TRUE(waitFor([&] { return !manager->isBackgroundMusicPlaying(); }, 3.0)) << change;
            runMainThreadQueue();
        }
        // Indexed by the change's value: clearing hears level once, replacing hears level and then
        // "next" on the second play, ending hears level once.
        const std::vector<std::string> expected[] = {{level}, {level, "next"}, {level}};
        EXPECT_EQ(heard, expected[change]) << change;
        // Only the listener that ends the manager leaves no manager behind.
        EXPECT_EQ(AuAudioManager::existingManager() == nullptr, change == kEnd) << change;
        AuAudioManager::end();
    }
}

}  // namespace
}  // namespace tessel::test

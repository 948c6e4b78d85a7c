// The game's sound through a recording audio front end: what is preloaded,
// what the switch silences, and which tune is audible after each screen change.
#include "game_state.h"
#include "sound_manager.h"
#include "user_data_util.h"

#include "support/scratch_dir.h"
#include "tessel/audio/simple_audio_engine.h"
#include "tessel/core/user_default.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Records every request and keeps what would be audible.
class RecordingAudio : public tessel::sound::SimpleAudioEngine {
public:
    // Each preload is logged as "music " plus the file name, so the preload test can compare the
    // exact order of calls.
    void preloadBackgroundMusic(const char* file) override { calls.push_back(std::string("music ") + file); }
    // Playing replaces `music` without a stop, and a non-empty `music` counts as one audible tune.
    // The " loop" suffix lets the start-screen test check that the background tune is played
    // looping.
    void playBackgroundMusic(const char* file, bool loop) override {
        calls.push_back(std::string("play music ") + file + (loop ? " loop" : ""));
        music = file;
    }
    // Clearing `music` is what makes `music.empty()` mean that no background tune is playing.
    void stopBackgroundMusic(bool) override {
        calls.push_back("stop music");
        music.clear();
    }
    // The volumes are only stored, so the preload test can read back what the manager set.
    void setBackgroundMusicVolume(float volume) override { musicVolume = volume; }
    void setEffectsVolume(float volume) override { effectsVolume = volume; }
    void preloadEffect(const char* file) override { calls.push_back(std::string("effect ") + file); }
    // Every effect must use the default pitch, pan and gain. Ids count up from `nextId`, and only
    // looping ids go into `looping`. A one-shot click therefore never counts as an audible tune,
    // while the home tune, played as a looping effect, does.
    uint32_t playEffect(const char* file, bool loop, float pitch, float pan, float gain) override {
        calls.push_back(std::string("play ") + file + (loop ? " loop" : ""));
        EXPECT_EQ(pitch, 1.0f);
        EXPECT_EQ(pan, 0.0f);
        EXPECT_EQ(gain, 1.0f);
        const uint32_t id = nextId++;
        if (loop) looping.insert(id);
        return id;
    }
    // The stop is logged with the id, such as "stop 7" for the first effect. Erasing an id that is
    // not in the set leaves the count unchanged.
    void stopEffect(uint32_t id) override {
        calls.push_back("stop " + std::to_string(id));
        looping.erase(id);
    }

    // The tunes heard now: the music and every looping effect.
    size_t tunesAudible() const { return looping.size() + (music.empty() ? 0 : 1); }

    // Every logged request, in call order. Tests compare it whole, or look at its front, its back
    // or a single entry.
    std::vector<std::string> calls;
    std::string music;
    std::set<uint32_t> looping;
    // Both volumes start at -1, which the game never sets, so the preload test shows that both
    // were actually set.
    float musicVolume = -1, effectsVolume = -1;
    // The first effect gets id 7, the next 8, and so on.
    uint32_t nextId = 7;
};

class SoundManagerTest : public ::testing::Test {
protected:
    // `XDG_DATA_HOME` is pointed at a scratch directory so that the stored sound switch starts
    // fresh. `UserDefault` is dropped after the change so that no instance made under the old path
    // is reused. The recording engine is handed to the manager before any test runs.
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        // `_hadDataHome` separates an unset variable from an empty one, so TearDown can restore
        // exactly what was there.
        _oldDataHome = old ? old : "";
        _hadDataHome = old != nullptr;
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        tessel::UserDefault::destroyInstance();
        manager = SoundManager::getInstance();
        manager->setAudioEngine(&audio);
    }
    // The singletons go first, while `audio` and the scratch directory still exist. The
    // environment is restored last.
    void TearDown() override {
        SoundManager::destroyInstance();
        GameSettings::destroyInstance();
        tessel::UserDefault::destroyInstance();
        if (_hadDataHome) ::setenv("XDG_DATA_HOME", _oldDataHome.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    // The screens' sequences.
    void startButton() {
        manager->playClickEffect();
        manager->stopHomeMusic();
        manager->playBackgroundMusic();
    }
    // The home button starts the home tune before stopping the background music. Two tunes play
    // for a moment, but the test only counts them after the whole sequence.
    void homeButton() {
        manager->playClickEffect();
        manager->playHomeMusic();
        manager->stopBackgroundMusic();
    }

    tessel::testing::ScratchDir dir;
    RecordingAudio audio;
    SoundManager* manager = nullptr;

private:
    std::string _oldDataHome;
    bool _hadDataHome = false;
};

// Music is preloaded before the effects, and homemusic.mp3 is loaded as an effect, not as music.
TEST_F(SoundManagerTest, PreloadsTheMusicThenTheEffectsInOrderAndSetsBothVolumes) {
    EXPECT_TRUE(manager->preloadSounds());
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"music bj.mp3", "effect click.wav", "effect death.mp3",
                                                     "effect miss1.mp3", "effect homemusic.mp3"}));
    EXPECT_FLOAT_EQ(audio.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(audio.effectsVolume, 0.45f);
}

// At the first screen the home tune plays and stopping background music that is not playing
// changes nothing. Two rounds show that the swap holds on repeated screen changes: after start
// only bj.mp3 is heard, and after home only the looping home effect.
TEST_F(SoundManagerTest, OneTuneAudibleAtEachScreen) {
    manager->playHomeMusic();  // main scene start
    manager->stopBackgroundMusic();
    EXPECT_EQ(audio.tunesAudible(), 1u);
    for (int round = 0; round < 2; ++round) {
        startButton();
        EXPECT_EQ(audio.tunesAudible(), 1u);
        EXPECT_EQ(audio.music, "bj.mp3");
        homeButton();
        EXPECT_EQ(audio.tunesAudible(), 1u);
        EXPECT_TRUE(audio.music.empty());
    }
    // At least one background play must ask for looping.
    EXPECT_NE(std::find(audio.calls.begin(), audio.calls.end(), "play music bj.mp3 loop"), audio.calls.end());
}

// With the switch off, effects still play. Since the front of the log is the home tune,
// `setSoundOn(false)` itself sent nothing to the engine. After start the home tune is stopped and
// no music starts, so nothing is audible. The click and miss effects are still logged.
TEST_F(SoundManagerTest, TheSwitchSilencesOnlyTheMusicAndIsStored) {
    EXPECT_TRUE(manager->isSoundOn());
    manager->setSoundOn(false);
    EXPECT_FALSE(UserDataUtil::isSoundOn());
    manager->playHomeMusic();
    EXPECT_EQ(audio.tunesAudible(), 1u) << "the home tune still plays";
    startButton();
    EXPECT_EQ(audio.tunesAudible(), 0u) << "the home tune stops and no music starts";
    manager->playMissEffect();
    EXPECT_EQ(audio.calls.front(), "play homemusic.mp3 loop");
    EXPECT_NE(std::find(audio.calls.begin(), audio.calls.end(), "play click.wav"), audio.calls.end());
    EXPECT_EQ(audio.calls.back(), "play miss1.mp3");
    manager->setSoundOn(true);
    EXPECT_TRUE(UserDataUtil::isSoundOn());
}

// The stored value is written before `initUserData`, so the manager reports the switch as off.
// Asking for background music then leaves `music` empty.
TEST_F(SoundManagerTest, PlayerDataSetUpTakesTheStoredSwitch) {
    UserDataUtil::setSoundOn(false);
    GameSettings::getInstance()->initUserData();
    EXPECT_FALSE(manager->isSoundOn());
    manager->playBackgroundMusic();
    EXPECT_TRUE(audio.music.empty());
}

}  // namespace

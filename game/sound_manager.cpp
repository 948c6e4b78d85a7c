/*
 * Sends every sound request to the audio engine, which is looked up on each call unless a test has
 * set its own, and does nothing when no engine is there. The singleton is created on first use and
 * deleted by destroyInstance. The switch guards only playBackgroundMusic. The home tune loops as
 * an effect whose id stopHomeMusic needs, so playHomeMusic has to run first.
 */
#include "sound_manager.h"

#include "user_data_util.h"

#include "tessel/audio/simple_audio_engine.h"

#include <initializer_list>

namespace {
SoundManager* s_manager = nullptr;

const char* const kMusic = "bj.mp3";
const char* const kHomeMusic = "homemusic.mp3";
const char* const kClick = "click.wav";
const char* const kMiss = "miss1.mp3";
// Preloaded with the rest though nothing plays it.
const char* const kDeath = "death.mp3";
}  // namespace

SoundManager* SoundManager::getInstance() {
    if (!s_manager) s_manager = new SoundManager();
    return s_manager;
}

void SoundManager::destroyInstance() {
    delete s_manager;
    s_manager = nullptr;
}

tessel::sound::SimpleAudioEngine* SoundManager::engine() const {
    // When both are null, every call below does nothing, and preloadSounds still returns true.
    return _engine ? _engine : tessel::sound::SimpleAudioEngine::getInstance();
}

bool SoundManager::preloadSounds() {
    tessel::sound::SimpleAudioEngine* audio = engine();
    if (!audio) return true;
    audio->preloadBackgroundMusic(kMusic);
    for (const char* effect : {kClick, kDeath, kMiss, kHomeMusic}) audio->preloadEffect(effect);
    audio->setBackgroundMusicVolume(kMusicVolume);
    audio->setEffectsVolume(kEffectsVolume);
    return true;
}

void SoundManager::setSoundOn(bool on) {
    _on = on;
    // The stored value outlives the session; music already playing keeps playing when the switch
    // goes off.
    UserDataUtil::setSoundOn(on);
}

void SoundManager::playBackgroundMusic() {
    if (!_on) return;
    if (auto* audio = engine()) audio->playBackgroundMusic(kMusic, true);
}

void SoundManager::stopBackgroundMusic() {
    if (auto* audio = engine()) audio->stopBackgroundMusic(false);
}

void SoundManager::playHomeMusic() {
    // Only the latest id is kept; before any play it is 0.
    if (auto* audio = engine()) _homeMusicId = audio->playEffect(kHomeMusic, true, 1.0f, 0.0f, 1.0f);
}

void SoundManager::stopHomeMusic() {
    if (auto* audio = engine()) audio->stopEffect(_homeMusicId);
}

void SoundManager::playClickEffect() {
    if (auto* audio = engine()) audio->playEffect(kClick, false, 1.0f, 0.0f, 1.0f);
}

void SoundManager::playMissEffect() {
    if (auto* audio = engine()) audio->playEffect(kMiss, false, 1.0f, 0.0f, 1.0f);
}

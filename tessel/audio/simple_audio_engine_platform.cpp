/*
 * Routes the platform audio calls to the shared audio manager, its sound engine and a buffer
 * manager built on that engine. The single engine is created on first request under a mutex and
 * torn down by end(). Music calls go to the audio manager, and its volume goes to the manager's
 * background-music object. Effects are turned into buffer ids by the buffer manager and played on
 * the sound engine, whose master gain is the effects volume. Mute and enabled flags are cached
 * here, so repeated settings are not passed on.
 */
#include "tessel/audio/simple_audio_engine_platform.h"

#include <mutex>

#include "tessel/audio/audio_manager.h"
#include "tessel/audio/buffer_manager.h"
#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/sound_engine.h"

namespace tessel {
namespace {

// Guards creation and teardown of the shared engine, so two threads asking at once cannot each
// create one.
std::mutex g_engineMutex;
SimpleAudioEngine* g_sharedEngine = nullptr;

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    if (!g_sharedEngine) g_sharedEngine = new SimpleAudioEngine();
    return g_sharedEngine;
}

// Releases the engine, clears the pointer so the next sharedEngine() builds a fresh one, and only
// then ends the audio manager; the order keeps the buffer manager and sound engine alive until the
// engine is gone.
void SimpleAudioEngine::end() {
    std::lock_guard<std::mutex> lock(g_engineMutex);
    // The buffer manager and the engine go before the manager that owns the
    // sound engine.
    if (g_sharedEngine) g_sharedEngine->release();
    g_sharedEngine = nullptr;
    AuAudioManager::end();
}

// The audio manager must exist first because the sound engine is taken from it, and the buffer
// manager is built on that engine.
SimpleAudioEngine::SimpleAudioEngine() {
    _audioManager = AuAudioManager::sharedManager();
    _soundEngine = _audioManager->soundEngine();
    _bufferManager = AuBufferManager::createWithEngine(_soundEngine);
    // Retained here and released in the destructor, so the buffer manager lives exactly as long as
    // this engine.
    _bufferManager->retain();
}

SimpleAudioEngine::~SimpleAudioEngine() { _bufferManager->release(); }

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path) { _audioManager->preloadBackgroundMusic(path); }
// The one-argument form always loops.
void SimpleAudioEngine::playBackgroundMusic(const std::string& path) { _audioManager->playBackgroundMusic(path, true); }
void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    _audioManager->playBackgroundMusic(path, loop);
}
void SimpleAudioEngine::stopBackgroundMusic() { _audioManager->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { _audioManager->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { _audioManager->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { _audioManager->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() const { return _audioManager->isBackgroundMusicPlaying(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() const { return _audioManager->willPlayBackgroundMusic(); }

uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop) {
    return playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

// The buffer manager resolves the file to a buffer id, loading it if needed; -1 means no usable
// buffer, reported as kAuSoundMuted. Otherwise the sound id is whatever the sound engine returns
// for source group 0.
uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    int buffer = _bufferManager->bufferForFile(path, true);
    if (buffer == -1) return kAuSoundMuted;
    return _soundEngine->playSound(buffer, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(uint32_t soundId) { _soundEngine->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(uint32_t soundId) { _soundEngine->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(uint32_t soundId) { _soundEngine->resumeSound(soundId); }
void SimpleAudioEngine::pauseAllEffects() { _soundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { _soundEngine->resumeAllSounds(); }
void SimpleAudioEngine::stopAllEffects() { _soundEngine->stopAllSounds(); }
// Loads the buffer now so a later playEffect finds it ready; the id is not kept.
void SimpleAudioEngine::preloadEffect(const std::string& path) { _bufferManager->bufferForFile(path, true); }
void SimpleAudioEngine::unloadEffect(const std::string& path) { _bufferManager->releaseBufferForFile(path); }

// The cached flag skips repeated calls, so the audio manager only sees real changes.
void SimpleAudioEngine::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _audioManager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() const { return _audioManager->backgroundMusic()->volume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { _audioManager->backgroundMusic()->setVolume(volume); }
// The effects volume is the sound engine's master gain, kept apart from the music volume.
float SimpleAudioEngine::effectsVolume() const { return _soundEngine->masterGain(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { _soundEngine->setMasterGain(volume); }

// Uses source group 0, the same group playEffect uses; null means the file gave no buffer or no
// source was free.
AuSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& path) {
    int buffer = _bufferManager->bufferForFile(path, true);
    if (buffer == -1) return nullptr;
    return _soundEngine->soundSourceForSound(buffer, 0);
}

}  // namespace tessel

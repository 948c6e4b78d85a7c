/*
 * Public sound interface in tessel::sound. It forwards each call to the platform engine returned
 * by tessel::SimpleAudioEngine::sharedEngine, after resolving file names to full paths and
 * clamping volumes and pan.
 */
#include "tessel/audio/simple_audio_engine.h"

#include <new>
#include <string>

#include "tessel/audio/simple_audio_engine_platform.h"
#include "tessel/core/file_utils.h"

namespace tessel {
namespace sound {
namespace {

// A null name becomes empty. When FileUtils is missing or cannot resolve the name, the name is
// passed on as given.
std::string fullPath(const char* name) {
    std::string given = name ? name : "";
    FileUtils* files = FileUtils::getInstance();
    std::string full = files ? files->fullPathForFilename(given) : std::string();
    return full.empty() ? given : full;
}

::tessel::SimpleAudioEngine* platform() { return ::tessel::SimpleAudioEngine::sharedEngine(); }

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // Made once on first call and never deleted; nothrow means it is null if allocation fails.
    static SimpleAudioEngine* instance = new (std::nothrow) SimpleAudioEngine();
    return instance;
}

float SimpleAudioEngine::clampVolume(float volume) {
    // volume != volume is true only for NaN, which gives full volume. For example 1.5 gives 1,
    // -0.2 gives 0 and 0.4 is kept.
    if (volume >= 1.0f || volume != volume) return 1.0f;
    if (volume <= 0.0f) return 0.0f;
    return volume;
}

float SimpleAudioEngine::clampPan(float pan) {
    // NaN pan centres at 0; other values are clamped to -1..1.
    if (pan != pan) return 0.0f;
    if (pan < -1.0f) return -1.0f;
    if (pan > 1.0f) return 1.0f;
    return pan;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    platform()->preloadBackgroundMusic(fullPath(filePath));
}
void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platform()->playBackgroundMusic(fullPath(filePath), loop);
}
// The bool argument is ignored.
void SimpleAudioEngine::stopBackgroundMusic(bool) { platform()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { platform()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { platform()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { platform()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return platform()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return platform()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return platform()->backgroundMusicVolume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}
float SimpleAudioEngine::getEffectsVolume() { return platform()->effectsVolume(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { platform()->setEffectsVolume(clampVolume(volume)); }

// Only pan is clamped here; pitch and gain reach the platform engine as given.
uint32_t SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return platform()->playEffect(fullPath(filePath), loop, pitch, clampPan(pan), gain);
}
void SimpleAudioEngine::pauseEffect(uint32_t soundId) { platform()->pauseEffect(soundId); }
void SimpleAudioEngine::pauseAllEffects() { platform()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(uint32_t soundId) { platform()->resumeEffect(soundId); }
void SimpleAudioEngine::resumeAllEffects() { platform()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(uint32_t soundId) { platform()->stopEffect(soundId); }
void SimpleAudioEngine::stopAllEffects() { platform()->stopAllEffects(); }
void SimpleAudioEngine::preloadEffect(const char* filePath) { platform()->preloadEffect(fullPath(filePath)); }
void SimpleAudioEngine::unloadEffect(const char* filePath) { platform()->unloadEffect(fullPath(filePath)); }

}  // namespace sound
}  // namespace tessel

#pragma once

#include <cstdint>

namespace tessel {
namespace sound {

// The audio front end for game and engine code: resolves file names through
// the file utilities (a name found nowhere is passed on as it is) and
// forwards each request to the platform's audio engine, which is created by
// the first request. Volumes are clamped to 0..1, pans to -1..1.
class SimpleAudioEngine {
public:
    // Never destroyed; holds no state of its own.
    static SimpleAudioEngine* getInstance();

    virtual ~SimpleAudioEngine() = default;

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual uint32_t playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                float gain = 1.0f);
    virtual void pauseEffect(uint32_t soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(uint32_t soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(uint32_t soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    // 1 or more, or not a number, gives 1; 0 or less gives 0.
    static float clampVolume(float volume);
    // Pan places the sound on the x axis; beyond -1..1 it would only make
    // the sound quieter, so it is limited there (not a number gives 0).
    static float clampPan(float pan);

protected:
    SimpleAudioEngine() = default;
};

}  // namespace sound
}  // namespace tessel

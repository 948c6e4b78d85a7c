#pragma once

#include <cstdint>
#include <string>

#include "tessel/audio/audio_interrupt.h"

namespace tessel {

class AuAudioManager;
class AuBufferManager;
class AuSoundEngine;
class AuSoundSource;

// The platform side of the simple audio engine: routes music to the audio
// manager's background-music channel and effects to the sound engine
// through a buffer manager. Takes full paths.
class SimpleAudioEngine : public AuAudioInterruptProtocol {
public:
    // Created on first use; the first request also creates the audio
    // manager, its session and its sound engine.
    static SimpleAudioEngine* sharedEngine();
    // Ends the engine and the audio manager.
    static void end();

    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    uint32_t playEffect(const std::string& path, bool loop);
    uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void stopEffect(uint32_t soundId);
    void pauseEffect(uint32_t soundId);
    void resumeEffect(uint32_t soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    // A held source on the file's buffer, or null.
    AuSoundSource* soundSourceForFile(const std::string& path);

    AuAudioManager* audioManager() const { return _audioManager; }
    AuSoundEngine* soundEngine() const { return _soundEngine; }
    AuBufferManager* bufferManager() const { return _bufferManager; }

private:
    SimpleAudioEngine();

    AuAudioManager* _audioManager = nullptr;
    AuSoundEngine* _soundEngine = nullptr;
    AuBufferManager* _bufferManager = nullptr;
    bool _mute = false;
    bool _enabled = true;
};

}  // namespace tessel

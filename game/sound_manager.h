// All of the game's sound: preloading, the sound switch, the game's music,
// the home-screen tune and the click and miss effects. The home tune plays
// as a looping effect, so it and the music start and stop independently.
#pragma once

#include <cstdint>

namespace tessel {
namespace sound {
class SimpleAudioEngine;
}
}  // namespace tessel

class SoundManager {
public:
    static constexpr float kMusicVolume = 0.5f;
    static constexpr float kEffectsVolume = 0.45f;

    static SoundManager* getInstance();
    static void destroyInstance();

    // Preloads the music and the four effects and sets both volumes; true.
    bool preloadSounds();
    // Sets and stores the switch; only the music obeys it.
    void setSoundOn(bool on);
    bool isSoundOn() const { return _on; }

    void playBackgroundMusic();
    void stopBackgroundMusic();
    void playHomeMusic();
    void stopHomeMusic();
    void playClickEffect();
    void playMissEffect();

    // The audio front end used; the engine's own unless set (tests record
    // the requests through their own). Null restores the engine's own.
    void setAudioEngine(tessel::sound::SimpleAudioEngine* engine) { _engine = engine; }

private:
    SoundManager() = default;
    tessel::sound::SimpleAudioEngine* engine() const;

    bool _on = true;
    uint32_t _homeMusicId = 0;
    tessel::sound::SimpleAudioEngine* _engine = nullptr;
};

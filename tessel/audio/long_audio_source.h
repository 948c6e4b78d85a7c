#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tessel/audio/audio_interrupt.h"

namespace tessel {

class AuFilePlayer;
class AuLongAudioSource;

// Told about a long audio source's file and its end. Both are optional.
class AuLongAudioSourceDelegate {
public:
    virtual ~AuLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(AuLongAudioSource* /*source*/) {}
    virtual void cdAudioSourceFileDidChange(AuLongAudioSource* /*source*/) {}
};

// One channel of long audio (music): a file player with the channel's
// volume, loop count, mute and enable switches. Loading the file already
// loaded starts it again from the beginning (a disabled channel only goes
// back to the beginning: nothing starts it until it is enabled and played);
// loading another one replaces the player.
class AuLongAudioSource : public AuAudioInterruptProtocol {
public:
    static AuLongAudioSource* create();
    ~AuLongAudioSource() override;

    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    AuFilePlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    AuLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(AuLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }
    int state() const { return _state; }

    // The player's callbacks.
    void audioPlayerDidFinishPlaying();
    void audioPlayerEndInterruption();

private:
    AuLongAudioSource() = default;

    std::unique_ptr<AuFilePlayer> _player;
    std::string _filePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    AuLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

}  // namespace tessel

#pragma once

#include <AL/al.h>

#include <cstdint>

#include "tessel/audio/audio_interrupt.h"

namespace tessel {

class AuSoundEngine;

// One source of the sound engine held by a caller who controls a sound over
// time (fades, pitch bends). The source stays locked out of its group's
// rotation until this object goes away. The engine is not owned and must
// outlive the source.
class AuSoundSource : public AuAudioInterruptProtocol {
public:
    static AuSoundSource* create(ALuint sourceId, int sourceIndex, AuSoundEngine* engine);
    ~AuSoundSource() override;

    void setPitch(float pitch);
    float pitch();
    // The pan is the x of the source position.
    void setPan(float pan);
    float pan();
    void setGain(float gain);
    float gain();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    bool play();
    bool stop();
    bool pause();
    bool rewind();

    // Attaches the engine's buffer of that id.
    void setSoundId(int bufferId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    int lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

    // Used by the engine.
    void setAttachedBufferId(int bufferId) { _soundId = bufferId; }
    void detachFromEngine() { _engine = nullptr; }

private:
    AuSoundSource(ALuint sourceId, int sourceIndex, AuSoundEngine* engine);
    void keepError();

    ALuint _sourceId;
    int _sourceIndex;
    AuSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
    int _lastError = 0;
};

}  // namespace tessel

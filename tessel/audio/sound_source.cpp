/*
 * Wraps one OpenAL source id handed out by the engine. Each property setter and getter calls the
 * matching alSource or alGetSource function and then stores alGetError in _lastError, so callers
 * read lastError() or the bool results of the playback calls. Mute sits on top of AL gain: while
 * muted the AL gain is 0, and _preMuteGain holds the gain that callers see and set. The engine
 * pointer routes buffer attachment, duration and release back to the engine until detachFromEngine
 * clears it.
 */
#include "tessel/audio/sound_source.h"

#include <AL/alc.h>

#include "tessel/audio/audio_notifications.h"
#include "tessel/audio/sound_engine.h"

namespace tessel {

AuSoundSource* AuSoundSource::create(ALuint sourceId, int sourceIndex, AuSoundEngine* engine) {
    auto* source = new AuSoundSource(sourceId, sourceIndex, engine);
    // The source comes back autoreleased, so a caller that keeps it must retain it.
    source->autorelease();
    return source;
}

AuSoundSource::AuSoundSource(ALuint sourceId, int sourceIndex, AuSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    // _mute is still false here, so gain() reads the live AL gain rather than the default of 1.
    _preMuteGain = gain();
}

AuSoundSource::~AuSoundSource() {
    // This is skipped once the engine has called detachFromEngine.
    if (_engine) _engine->soundSourcePreRelease(this);
}

void AuSoundSource::keepError() { _lastError = alGetError(); }

void AuSoundSource::setPitch(float pitch) {
    alSourcef(_sourceId, AL_PITCH, pitch);
    keepError();
}

float AuSoundSource::pitch() {
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    keepError();
    return value;
}

void AuSoundSource::setPan(float pan) {
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    keepError();
}

float AuSoundSource::pan() {
    float position[3] = {0.0f, 0.0f, 0.0f};
    alGetSourcefv(_sourceId, AL_POSITION, position);
    keepError();
    return position[0];
}

void AuSoundSource::setGain(float gain) {
    // While muted, the AL gain must stay 0, so the new value is only stored; it is applied on
    // unmute.
    if (_mute)
        _preMuteGain = gain;
    else
        alSourcef(_sourceId, AL_GAIN, gain);
    keepError();
}

float AuSoundSource::gain() {
    if (_mute) return _preMuteGain;
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    keepError();
    return value;
}

void AuSoundSource::setLooping(bool looping) {
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    keepError();
}

bool AuSoundSource::looping() {
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    keepError();
    return value == AL_TRUE;
}

bool AuSoundSource::isPlaying() {
    ALint state = AL_STOPPED;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    keepError();
    return state == AL_PLAYING;
}

bool AuSoundSource::play() {
    if (!_enabled) return false;
    // Clearing any earlier pending error here means _lastError reflects only this play call.
    alGetError();
    alSourcePlay(_sourceId);
    keepError();
    if (_lastError == AL_NO_ERROR) return true;
    // A failed play with no current ALC context is posted as kAuN_BadAlContext; any other failure
    // shows only in lastError().
    if (!alcGetCurrentContext()) AuNotificationCenter::instance().post(kAuN_BadAlContext);
    return false;
}

bool AuSoundSource::stop() {
    alSourceStop(_sourceId);
    keepError();
    return _lastError == AL_NO_ERROR;
}

bool AuSoundSource::pause() {
    alSourcePause(_sourceId);
    keepError();
    return _lastError == AL_NO_ERROR;
}

bool AuSoundSource::rewind() {
    alSourceRewind(_sourceId);
    keepError();
    return _lastError == AL_NO_ERROR;
}

void AuSoundSource::setSoundId(int bufferId) {
    if (_engine) _engine->soundSourceAttachToBuffer(this, bufferId);
}

// Without an engine the answer is -1.
float AuSoundSource::durationInSeconds() const { return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f; }

void AuSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = gain();
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        keepError();
        _mute = true;
    } else {
        // This is cleared before setGain so that setGain writes the stored gain to AL instead of
        // storing it again.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void AuSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stop();
}

}  // namespace tessel

/*
 * Drives one float property of a target from a start value to an end value along a linear, smooth
 * or exponential curve. AuFloatInterpolator maps a progress to a value. AuPropertyModifier retains
 * its target and one interpolator, keeps the two in step through setStartValue and setEndValue,
 * and on each modify call writes the result through the virtual setTargetProperty. Subclasses bind
 * that call to a sound source's gain, pan or pitch, to the engine's master gain or to a long audio
 * channel's volume. Every create returns an autoreleased object.
 */
#include "tessel/audio/property_modifier.h"

#include <cmath>

#include "tessel/audio/long_audio_source.h"
#include "tessel/audio/sound_engine.h"
#include "tessel/audio/sound_source.h"

namespace tessel {

AuFloatInterpolator* AuFloatInterpolator::create(int type, float start, float end) {
    auto* interpolator = new AuFloatInterpolator(type, start, end);
    interpolator->autorelease();
    return interpolator;
}

// Linear with s 0, e 1 and t 0.25 gives 0.25. Smooth is 3t² - 2t³ in double, so t 0.25 gives
// 0.15625. A rising exponential gives 2^(10(t-1)) - 0.001: t 0.5 gives 0.03025, and t 0 returns s
// exactly because the formula would dip slightly below it. A falling or flat exponential gives 1 -
// 2^(-10t): with s 1, e 0 and t 0.5 the value is 0.03125.
float AuFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f || std::isnan(t)) return _end;
    const float s = _start;
    const float e = _end;
    switch (_type) {
        case kLinear: return s + (e - s) * t;
        case kSmooth: {
            double td = t;
            float factor = static_cast<float>(td * td * (3.0 - 2.0 * td));
            return s + factor * (e - s);
        }
        case kExponential:
            if (e > s) {
                if (t == 0.0f) return s;
                return s + (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f) * (e - s);
            }
            return s + (e - s) * (1.0f - std::pow(2.0f, -10.0f * t));
        default: return 0.0f;
    }
}

AuPropertyModifier* AuPropertyModifier::create(Ref* target, int interpolationType, float startValue, float endValue) {
    return make<AuPropertyModifier>(target, interpolationType, startValue, endValue);
}

// The interpolator comes back autoreleased and is retained, so the modifier holds one reference to
// it, released in the destructor.
AuPropertyModifier::AuPropertyModifier(Ref* target, int interpolationType, float startValue, float endValue)
    : _target(target), _startValue(startValue), _endValue(endValue) {
    safeRetain(_target);
    _interpolator = AuFloatInterpolator::create(interpolationType, startValue, endValue);
    _interpolator->retain();
}

AuPropertyModifier::~AuPropertyModifier() {
    safeRelease(_target);
    _interpolator->release();
}

void AuPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator->setStart(value);
}

// Both copies are updated because modify's final step writes _endValue rather than asking the
// interpolator.
void AuPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator->setEnd(value);
}

// A NaN progress fails t < 1, so it lands on the exact end value, and on the stop too when that
// was asked for.
void AuPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) stopTarget();
}

AuSoundSourceFader* AuSoundSourceFader::create(AuSoundSource* target, int type, float start, float end) {
    return make<AuSoundSourceFader>(target, type, start, end);
}
// The panner and pitch bender inherit this cast and also stopTarget, so finishing either of them
// with the stop flag set stops the source.
AuSoundSource* AuSoundSourceFader::source() const { return static_cast<AuSoundSource*>(_target); }
void AuSoundSourceFader::setTargetProperty(float value) { source()->setGain(value); }
float AuSoundSourceFader::getTargetProperty() { return source()->gain(); }
void AuSoundSourceFader::stopTarget() { source()->stop(); }

AuSoundSourcePanner* AuSoundSourcePanner::create(AuSoundSource* target, int type, float start, float end) {
    return make<AuSoundSourcePanner>(target, type, start, end);
}
void AuSoundSourcePanner::setTargetProperty(float value) { source()->setPan(value); }
float AuSoundSourcePanner::getTargetProperty() { return source()->pan(); }

AuSoundSourcePitchBender* AuSoundSourcePitchBender::create(AuSoundSource* target, int type, float start, float end) {
    return make<AuSoundSourcePitchBender>(target, type, start, end);
}
void AuSoundSourcePitchBender::setTargetProperty(float value) { source()->setPitch(value); }
float AuSoundSourcePitchBender::getTargetProperty() { return source()->pitch(); }

AuSoundEngineFader* AuSoundEngineFader::create(AuSoundEngine* target, int type, float start, float end) {
    return make<AuSoundEngineFader>(target, type, start, end);
}
void AuSoundEngineFader::setTargetProperty(float value) { static_cast<AuSoundEngine*>(_target)->setMasterGain(value); }
float AuSoundEngineFader::getTargetProperty() { return static_cast<AuSoundEngine*>(_target)->masterGain(); }
void AuSoundEngineFader::stopTarget() { static_cast<AuSoundEngine*>(_target)->stopAllSounds(); }

AuLongAudioSourceFader* AuLongAudioSourceFader::create(AuLongAudioSource* target, int type, float start, float end) {
    return make<AuLongAudioSourceFader>(target, type, start, end);
}
void AuLongAudioSourceFader::setTargetProperty(float value) { static_cast<AuLongAudioSource*>(_target)->setVolume(value); }
float AuLongAudioSourceFader::getTargetProperty() { return static_cast<AuLongAudioSource*>(_target)->volume(); }
// Pausing rather than stopping leaves _stopped false, so the channel's resume can start it again.
void AuLongAudioSourceFader::stopTarget() { static_cast<AuLongAudioSource*>(_target)->pause(); }

}  // namespace tessel

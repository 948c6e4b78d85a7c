#pragma once

#include "tessel/audio/audio_interrupt.h"
#include "tessel/core/ref.h"

namespace tessel {

class AuLongAudioSource;
class AuSoundEngine;
class AuSoundSource;

// Maps progress 0..1 to a value between a start and an end along a curve.
class AuFloatInterpolator : public Ref {
public:
    enum Type { kLinear = 0, kSmooth = 1, kExponential = 2 };

    static AuFloatInterpolator* create(int type, float start, float end);

    // Progress of 1 or more, or not a number, gives the end exactly; a type
    // outside the three gives 0.
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _type; }
    void setInterpolationType(int type) { _type = type; }

private:
    AuFloatInterpolator(int type, float start, float end) : _start(start), _end(end), _type(type) {}
    float _start;
    float _end;
    int _type;
};

// Applies an interpolated value to one property of a target each time it is
// driven with a progress (the caller drives it, e.g. once per frame from the
// scheduler); at the end the end value is set and, when asked, the target is
// stopped. The target is retained. The base class changes nothing.
class AuPropertyModifier : public Ref {
public:
    static AuPropertyModifier* create(Ref* target, int interpolationType, float startValue, float endValue);
    ~AuPropertyModifier() override;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator->interpolationType(); }
    void setInterpolationType(int type) { _interpolator->setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    Ref* target() const { return _target; }

protected:
    AuPropertyModifier(Ref* target, int interpolationType, float startValue, float endValue);
    template <class T>
    static T* make(Ref* target, int type, float start, float end) {
        T* modifier = new T(target, type, start, end);
        modifier->autorelease();
        return modifier;
    }

    virtual void setTargetProperty(float) {}
    virtual float getTargetProperty() { return 0.0f; }
    virtual void stopTarget() {}

    Ref* _target;

private:
    AuFloatInterpolator* _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

// The gain of a held sound source; stopping stops the source.
class AuSoundSourceFader : public AuPropertyModifier {
public:
    static AuSoundSourceFader* create(AuSoundSource* target, int type, float start, float end);

protected:
    using AuPropertyModifier::AuPropertyModifier;
    friend class AuPropertyModifier;
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
    AuSoundSource* source() const;
};

// The pan of a held sound source.
class AuSoundSourcePanner : public AuSoundSourceFader {
public:
    static AuSoundSourcePanner* create(AuSoundSource* target, int type, float start, float end);

protected:
    using AuSoundSourceFader::AuSoundSourceFader;
    friend class AuPropertyModifier;
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
};

// The pitch of a held sound source.
class AuSoundSourcePitchBender : public AuSoundSourceFader {
public:
    static AuSoundSourcePitchBender* create(AuSoundSource* target, int type, float start, float end);

protected:
    using AuSoundSourceFader::AuSoundSourceFader;
    friend class AuPropertyModifier;
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
};

// The master gain of the sound engine; stopping stops every sound.
class AuSoundEngineFader : public AuPropertyModifier {
public:
    static AuSoundEngineFader* create(AuSoundEngine* target, int type, float start, float end);

protected:
    using AuPropertyModifier::AuPropertyModifier;
    friend class AuPropertyModifier;
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// The volume of a long audio channel; stopping pauses it.
class AuLongAudioSourceFader : public AuPropertyModifier {
public:
    static AuLongAudioSourceFader* create(AuLongAudioSource* target, int type, float start, float end);

protected:
    using AuPropertyModifier::AuPropertyModifier;
    friend class AuPropertyModifier;
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

}  // namespace tessel

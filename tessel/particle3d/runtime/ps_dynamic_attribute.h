#pragma once

#include <cstdint>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/vec2.h"
#include "tessel/particle3d/runtime/ps_catmull_rom_spline.h"

namespace tessel {

// The value source behind a numeric setting that may change over time or
// per particle. Each attribute belongs to exactly one holder, which deletes
// the one it replaces and all of them when it goes; attributes are made
// with a plain non-throwing new and are never autoreleased.
class PSDynamicAttribute : public Ref {
public:
    enum DynamicAttributeType : int32_t {
        DAT_FIXED = 0,
        DAT_RANDOM = 1,
        DAT_CURVED = 2,
        DAT_OSCILLATE = 3,
    };

    ~PSDynamicAttribute() override = default;

    virtual float getValue(float x = 0.0f) = 0;
    // Copies the settings into a target of the same kind; anything else is left alone.
    virtual void copyAttributesTo(PSDynamicAttribute* target) = 0;
    // A new attribute owned by the caller, or null.
    virtual PSDynamicAttribute* clone() = 0;

    int32_t getType() const { return _type; }

protected:
    explicit PSDynamicAttribute(int32_t type) : _type(type) {}

private:
    const int32_t _type;
};

class PSDynamicAttributeFixed : public PSDynamicAttribute {
public:
    PSDynamicAttributeFixed() : PSDynamicAttribute(DAT_FIXED) {}
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* target) override;
    PSDynamicAttribute* clone() override;
    virtual void setValue(float value) { _value = value; }

private:
    float _value = 0.0f;
};

// Uniform between min and max (not reordered), one draw of the engine's
// generator per value.
class PSDynamicAttributeRandom : public PSDynamicAttribute {
public:
    PSDynamicAttributeRandom() : PSDynamicAttribute(DAT_RANDOM) {}
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* target) override;
    PSDynamicAttribute* clone() override;
    void setMin(float min) { _min = min; }
    float getMin() const { return _min; }
    void setMax(float max) { _max = max; }
    float getMax() const { return _max; }

private:
    float _min = 0.0f;
    float _max = 0.0f;
};

// A curve through control points, linear or spline. processControlPoints
// must run after the last point was added.
class PSDynamicAttributeCurved : public PSDynamicAttribute {
public:
    enum InterpolationType : int32_t { IT_LINEAR = 0, IT_SPLINE = 1 };

    PSDynamicAttributeCurved() : PSDynamicAttribute(DAT_CURVED) {}
    explicit PSDynamicAttributeCurved(int32_t interpolationType)
        : PSDynamicAttribute(DAT_CURVED), _interpolationType(interpolationType) {}
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* target) override;
    PSDynamicAttribute* clone() override;
    // Appends only: no sorting, no range, no spline.
    virtual void addControlPoint(float x, float y);
    // Sorts by x, sets the range and fills the spline.
    void processControlPoints();

    void setInterpolationType(int32_t type) { _interpolationType = type; }
    int32_t getInterpolationType() const { return _interpolationType; }
    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    float getRange() const { return _range; }

private:
    float linearValue(float x) const;

    float _range = 0.0f;
    PSCatmullRomSpline _spline;
    int32_t _interpolationType = IT_LINEAR;
    std::vector<Vec2> _controlPoints;
};

class PSDynamicAttributeOscillate : public PSDynamicAttribute {
public:
    enum OscillationType : int32_t { OSCT_SINE = 0, OSCT_SQUARE = 1 };

    PSDynamicAttributeOscillate() : PSDynamicAttribute(DAT_OSCILLATE) {}
    float getValue(float x = 0.0f) override;
    void copyAttributesTo(PSDynamicAttribute* target) override;
    PSDynamicAttribute* clone() override;
    void setOscillationType(int32_t type) { _oscillationType = type; }
    void setFrequency(float frequency) { _frequency = frequency; }
    void setPhase(float phase) { _phase = phase; }
    void setBase(float base) { _base = base; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    int32_t getOscillationType() const { return _oscillationType; }
    float getAmplitude() const { return _amplitude; }

private:
    int32_t _oscillationType = OSCT_SINE;
    float _frequency = 1.0f;
    float _phase = 0.0f;
    float _base = 0.0f;
    float _amplitude = 1.0f;
};

// Samples an attribute that may be missing.
class PSDynamicAttributeSampler {
public:
    static float sample(PSDynamicAttribute* attribute, float x, float fallback = 0.0f) {
        return attribute ? attribute->getValue(x) : fallback;
    }
};

}  // namespace tessel

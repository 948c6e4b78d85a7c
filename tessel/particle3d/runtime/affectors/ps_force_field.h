#pragma once

#include <cstdint>
#include <memory>

#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/affectors/ps_noise.h"

namespace tessel {

// Evaluates the force of a field at a point relative to the field's corner.
class PSForceFieldCalculationFactory {
public:
    PSForceFieldCalculationFactory() = default;
    virtual ~PSForceFieldCalculationFactory() = default;

    virtual void generate(uint32_t forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                          double persistence, const Vec3& worldSize) = 0;
    virtual void determineForce(const Vec3& position, Vec3& force, float delta) = 0;

    uint16_t getOctaves() const { return _octaves; }
    void setOctaves(uint16_t octaves);
    double getFrequency() const { return _frequency; }
    void setFrequency(double frequency);
    double getAmplitude() const { return _amplitude; }
    void setAmplitude(double amplitude);
    double getPersistence() const { return _persistence; }
    void setPersistence(double persistence);
    // The size is not kept.
    uint32_t getForceFieldSize() const { return 1; }
    void setForceFieldSize(uint32_t forceFieldSize);
    const Vec3& getWorldSize() const { return _worldSize; }
    // A size with a zero or non-finite component is ignored.
    void setWorldSize(const Vec3& worldSize);

    const Vec3& getMapScale() const { return _mapScale; }
    const PSNoise3D& getNoise() const { return _noise; }

    // Whether a world size can be mapped: every component non-zero and finite.
    static bool isUsableWorldSize(const Vec3& worldSize);

protected:
    void regenerate() { generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize); }

    PSNoise3D _noise;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _mapScale;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    Vec3 _mappedPosition;
};

// Evaluates the noise on demand for every point asked.
class PSRealTimeForceFieldCalculationFactory : public PSForceFieldCalculationFactory {
public:
    void generate(uint32_t forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                  double persistence, const Vec3& worldSize) override;
    // The gradient of the noise over the world box; nothing outside it.
    void determineForce(const Vec3& position, Vec3& force, float delta) override;
};

// A box of world space whose force is the gradient of a fractal noise.
class PSForceField {
public:
    enum ForceFieldType : uint32_t {
        FF_REALTIME_CALC = 0,
        FF_MATRIX_CALC = 1,
    };

    PSForceField() = default;
    virtual ~PSForceField() = default;
    PSForceField(const PSForceField&) = delete;
    PSForceField& operator=(const PSForceField&) = delete;

    // Builds the calculation around `position`: the box's corner is half the
    // world size below it.
    virtual void initialise(uint32_t type, const Vec3& position, uint32_t forceFieldSize, uint16_t octaves,
                            double frequency, double amplitude, double persistence, const Vec3& worldSize);
    virtual void initialise(uint32_t type, uint32_t forceFieldSize, uint16_t octaves, double frequency,
                            double amplitude, double persistence, const Vec3& worldSize);
    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual uint32_t getForceFieldSize() const { return _forceFieldSize; }
    virtual void setForceFieldSize(uint32_t forceFieldSize);
    virtual const Vec3& getWorldSize() const { return _worldSize; }
    virtual void setWorldSize(const Vec3& worldSize);

    // A new real-time calculation replaces the current one; the grid type
    // has none of its own and keeps what there is.
    PSForceFieldCalculationFactory* createForceFieldCalculationFactory(uint32_t type);
    PSForceFieldCalculationFactory* getForceFieldCalculationFactory() const { return _calculation.get(); }
    const Vec3& getForceFieldPositionBase() const { return _positionBase; }
    void setForceFieldPositionBase(const Vec3& positionBase) { _positionBase = positionBase; }
    void determineForce(const Vec3& position, Vec3& force, float delta);
    uint32_t getForceFieldType() const { return _forceFieldType; }
    void setForceFieldType(uint32_t type);

private:
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    uint32_t _forceFieldSize = 64;
    std::unique_ptr<PSForceFieldCalculationFactory> _calculation;
    Vec3 _positionBase;
    uint32_t _forceFieldType = FF_REALTIME_CALC;
};

}  // namespace tessel

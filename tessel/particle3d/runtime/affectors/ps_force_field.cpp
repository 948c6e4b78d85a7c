/*
 * Computes a force at a world position from noise. PSForceFieldCalculationFactory holds noise
 * settings whose setters regenerate the calculation; its real-time kind maps a position into a
 * unit cube by the world size and returns the central difference of the noise along each axis.
 * PSForceField keeps its own copy of every setting, creates or keeps the calculation it owns
 * through _calculation, forwards setting changes to it, and shifts world positions so the field is
 * centred on the position given to initialise. Its determineForce yields zero force until a
 * calculation exists.
 */
#include "tessel/particle3d/runtime/affectors/ps_force_field.h"

#include <cmath>
#include <new>

namespace tessel {

bool PSForceFieldCalculationFactory::isUsableWorldSize(const Vec3& worldSize) {
    for (float component : {worldSize.x, worldSize.y, worldSize.z}) {
        // Zero would divide by zero in the map scale, and an infinite or NaN extent gives no
        // usable coordinates.
        if (component == 0.0f || !std::isfinite(component)) return false;
    }
    return true;
}

void PSForceFieldCalculationFactory::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    regenerate();
}

void PSForceFieldCalculationFactory::setFrequency(double frequency) {
    _frequency = frequency;
    regenerate();
}

void PSForceFieldCalculationFactory::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    regenerate();
}

void PSForceFieldCalculationFactory::setPersistence(double persistence) {
    _persistence = persistence;
    regenerate();
}

void PSForceFieldCalculationFactory::setForceFieldSize(uint32_t forceFieldSize) {
    // A zero size is ignored; otherwise the stored settings are passed on together with the new
    // size.
    if (forceFieldSize == 0) return;
    generate(forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

void PSForceFieldCalculationFactory::setWorldSize(const Vec3& worldSize) {
    // An unusable size is rejected whole, so this setter never stores a zero or non-finite
    // component.
    if (!isUsableWorldSize(worldSize)) return;
    _worldSize = worldSize;
    regenerate();
}

void PSRealTimeForceFieldCalculationFactory::generate(uint32_t /*forceFieldSize*/, uint16_t octaves, double frequency,
                                                      double amplitude, double persistence, const Vec3& worldSize) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    // The noise is reset with the new settings before the map scale is updated.
    _noise.initialise(octaves, frequency, amplitude, persistence);
    // A zero or non-finite extent cannot be mapped: keep the last scale.
    if (isUsableWorldSize(worldSize)) {
        // E.g. world size (100,50,10) gives scale (0.01,0.02,0.1).
        _mapScale = Vec3(1.0f / worldSize.x, 1.0f / worldSize.y, 1.0f / worldSize.z);
    }
}

void PSRealTimeForceFieldCalculationFactory::determineForce(const Vec3& position, Vec3& force, float delta) {
    const Vec3 m(position.x * _mapScale.x, position.y * _mapScale.y, position.z * _mapScale.z);
    // Recorded even when the position falls outside the cube.
    _mappedPosition = m;
    // Outside the unit cube the force is left as passed in, which PSForceField has zeroed.
    if (m.x < 0.0f || m.x > 1.0f || m.y < 0.0f || m.y > 1.0f || m.z < 0.0f || m.z > 1.0f) return;
    const auto n = [this](float x, float y, float z) { return _noise.noise3D(x, y, z); };
    // Central difference over plus and minus delta in mapped units, not world units, e.g. delta
    // 0.01 with world width 100 samples one world unit either side.
    force.x = static_cast<float>(n(m.x + delta, m.y, m.z) - n(m.x - delta, m.y, m.z));
    force.y = static_cast<float>(n(m.x, m.y + delta, m.z) - n(m.x, m.y - delta, m.z));
    force.z = static_cast<float>(n(m.x, m.y, m.z + delta) - n(m.x, m.y, m.z - delta));
}

void PSForceField::initialise(uint32_t type, const Vec3& position, uint32_t forceFieldSize, uint16_t octaves,
                              double frequency, double amplitude, double persistence, const Vec3& worldSize) {
    initialise(type, forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
    // Centres the field on position, e.g. position (0,0,0) and world size (100,100,100) give base
    // (-50,-50,-50), so the world origin maps to (0.5,0.5,0.5).
    _positionBase = position - worldSize * 0.5f;
}

void PSForceField::initialise(uint32_t type, uint32_t forceFieldSize, uint16_t octaves, double frequency,
                              double amplitude, double persistence, const Vec3& worldSize) {
    // Kept so that a later change of type rebuilds with what is in use.
    _forceFieldSize = forceFieldSize;
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    // For a type other than real-time this returns any existing calculation, which is then
    // regenerated with the new settings.
    PSForceFieldCalculationFactory* calculation = createForceFieldCalculationFactory(type);
    if (calculation) calculation->generate(forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
}

PSForceFieldCalculationFactory* PSForceField::createForceFieldCalculationFactory(uint32_t type) {
    _forceFieldType = type;
    if (type == FF_REALTIME_CALC) {
        auto* calculation = new (std::nothrow) PSRealTimeForceFieldCalculationFactory();
        // A failed allocation keeps the previous calculation.
        if (calculation) _calculation.reset(calculation);
    }
    return _calculation.get();
}

void PSForceField::determineForce(const Vec3& position, Vec3& force, float delta) {
    force = Vec3();
    // Shifts into the field's frame before the calculation maps the position.
    if (_calculation) _calculation->determineForce(position - _positionBase, force, delta);
}

void PSForceField::setForceFieldType(uint32_t type) {
    _forceFieldType = type;
    // Without a calculation only the type is stored; nothing is built until the next initialise.
    if (_calculation) {
        initialise(type, _forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
    }
}

void PSForceField::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    // The stored copy is updated even with no calculation, so a later rebuild uses it.
    if (_calculation) _calculation->setOctaves(octaves);
}

void PSForceField::setFrequency(double frequency) {
    _frequency = frequency;
    if (_calculation) _calculation->setFrequency(frequency);
}

void PSForceField::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    if (_calculation) _calculation->setAmplitude(amplitude);
}

void PSForceField::setPersistence(double persistence) {
    _persistence = persistence;
    if (_calculation) _calculation->setPersistence(persistence);
}

void PSForceField::setForceFieldSize(uint32_t forceFieldSize) {
    _forceFieldSize = forceFieldSize;
    if (_calculation) _calculation->setForceFieldSize(forceFieldSize);
}

void PSForceField::setWorldSize(const Vec3& worldSize) {
    _worldSize = worldSize;
    if (_calculation) _calculation->setWorldSize(worldSize);
}

}  // namespace tessel

/*
 * Drives a PSForceField from an affector's settings. prepare builds the field around the
 * affector's derived position and keeps its corner. preUpdateAffector may then slide that corner
 * along _movement on a sine. affectParticle adds the field's force at each particle to that
 * particle's direction. Setters store their own copy and forward it to the field unless generation
 * is suppressed.
 */
#include "tessel/particle3d/runtime/affectors/ps_force_field_affector.h"

#include <cmath>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSForceFieldAffector* PSForceFieldAffector::create() {
    auto* affector = new (std::nothrow) PSForceFieldAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSForceFieldAffector::notifyStart() { _movementTime = 0.0f; }

void PSForceFieldAffector::prepare() {
    _forceField.initialise(_forceFieldType, getDerivedPosition(), _forceFieldSize, _octaves, _frequency, _amplitude,
                           _persistence, _worldSize);
    // The corner is captured once here and preUpdateAffector offsets from it, so the swing does
    // not drift however many frames run.
    _basePosition = _forceField.getForceFieldPositionBase();
}

void PSForceFieldAffector::preUpdateAffector(float deltaTime) {
    // Nothing moves unless movement is on, and nothing moves when the period is shorter than this
    // frame, since one frame would then span more than a whole cycle.
    if (!_movementSet || _movementFrequency < deltaTime) return;
    _movementTime += deltaTime;
    // Wraps once only: the early return keeps deltaTime within the period. E.g. period 5, time
    // 4.9, delta 0.2 gives 5.1, then 0.1.
    if (_movementTime > _movementFrequency) _movementTime -= _movementFrequency;
    const double phase = static_cast<double>(_movementTime) * 2.0 * M_PI / static_cast<double>(_movementFrequency);
    // With movement (500, 0, 0) and period 5, at time 1.25 the phase is pi/2, so the corner sits
    // 500 units along x from where prepare put it.
    _displacement = _movement * static_cast<float>(std::sin(phase));
    _forceField.setForceFieldPositionBase(_basePosition + _displacement);
}

void PSForceFieldAffector::affectParticle(PSParticle3D* particle, float deltaTime) {
    _forceField.determineForce(particle->position, _force, _delta);
    if (_ignoreNegativeX) _force.x = 0.0f;
    if (_ignoreNegativeY) _force.y = 0.0f;
    if (_ignoreNegativeZ) _force.z = 0.0f;
    // With the default scale of 400 and a 0.016 s frame, 6.4 times the field's force is added.
    particle->direction += _force * (_scaleForce * deltaTime);
}

void PSForceFieldAffector::setForceFieldType(uint32_t type) {
    _forceFieldType = type;
    // While suppressed, the field keeps its old value. The stored one reaches it at the next
    // prepare, which passes every stored setting.
    if (!_suppressGeneration) _forceField.setForceFieldType(type);
}

void PSForceFieldAffector::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    if (!_suppressGeneration) _forceField.setOctaves(octaves);
}

void PSForceFieldAffector::setFrequency(double frequency) {
    _frequency = frequency;
    if (!_suppressGeneration) _forceField.setFrequency(frequency);
}

void PSForceFieldAffector::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    if (!_suppressGeneration) _forceField.setAmplitude(amplitude);
}

void PSForceFieldAffector::setPersistence(double persistence) {
    _persistence = persistence;
    if (!_suppressGeneration) _forceField.setPersistence(persistence);
}

void PSForceFieldAffector::setForceFieldSize(uint32_t forceFieldSize) {
    _forceFieldSize = forceFieldSize;
    if (!_suppressGeneration) _forceField.setForceFieldSize(forceFieldSize);
}

void PSForceFieldAffector::setWorldSize(const Vec3& worldSize) {
    _worldSize = worldSize;
    if (!_suppressGeneration) _forceField.setWorldSize(worldSize);
}

void PSForceFieldAffector::setMovementFrequency(float movementFrequency) {
    _movementFrequency = movementFrequency;
    // Whichever movement setter ran last decides the flag. A zero movement set after a positive
    // period turns movement off again.
    _movementSet = movementFrequency > 0.0f;
}

void PSForceFieldAffector::setMovement(const Vec3& movement) {
    _movement = movement;
    _movementSet = !(movement == Vec3());
}

void PSForceFieldAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    // Assumes the target is a PSForceFieldAffector. Only settings are copied, and the target's
    // field takes them at its own prepare.
    auto* field = static_cast<PSForceFieldAffector*>(affector);
    field->_forceFieldType = _forceFieldType;
    field->_delta = _delta;
    field->_scaleForce = _scaleForce;
    field->_octaves = _octaves;
    field->_frequency = _frequency;
    field->_amplitude = _amplitude;
    field->_persistence = _persistence;
    field->_forceFieldSize = _forceFieldSize;
    field->_worldSize = _worldSize;
    field->_ignoreNegativeX = _ignoreNegativeX;
    field->_ignoreNegativeY = _ignoreNegativeY;
    field->_ignoreNegativeZ = _ignoreNegativeZ;
    field->_movementSet = _movementSet;
    field->_movementFrequency = _movementFrequency;
    field->_movement = _movement;
}

}  // namespace tessel

/*
 * Declares an affector that owns a PSForceField and mirrors each of its settings in a field of its
 * own, so prepare can rebuild the field from them. Movement settings live only here, and the field
 * sees them as a moving corner. Instances come through create, since the constructor is protected.
 */
#pragma once

#include <cstdint>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/affectors/ps_force_field.h"

namespace tessel {

// Pushes particles along the gradient of a fractal noise over a box of world
// space around the affector; the box may swing along a movement vector.
class PSForceFieldAffector : public PSAffector {
public:
    static PSForceFieldAffector* create();

    void notifyStart() override;
    // Builds the field from the settings, around the derived position.
    void prepare() override;
    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // While suppressed, setters only store their values.
    void suppressGeneration(bool suppress) { _suppressGeneration = suppress; }
    bool isGenerationSuppressed() const { return _suppressGeneration; }

    void setForceFieldType(uint32_t type);
    uint32_t getForceFieldType() const { return _forceFieldType; }
    // The value goes straight to determineForce on the next particle; the field keeps no copy of
    // it.
    void setDelta(float delta) { _delta = delta; }
    float getDelta() const { return _delta; }
    // The force is multiplied by this and by the frame time before it is added to a particle's
    // direction.
    void setScaleForce(float scaleForce) { _scaleForce = scaleForce; }
    float getScaleForce() const { return _scaleForce; }
    void setOctaves(uint16_t octaves);
    uint16_t getOctaves() const { return _octaves; }
    void setFrequency(double frequency);
    double getFrequency() const { return _frequency; }
    void setAmplitude(double amplitude);
    double getAmplitude() const { return _amplitude; }
    void setPersistence(double persistence);
    double getPersistence() const { return _persistence; }
    void setForceFieldSize(uint32_t forceFieldSize);
    uint32_t getForceFieldSize() const { return _forceFieldSize; }
    void setWorldSize(const Vec3& worldSize);
    const Vec3& getWorldSize() const { return _worldSize; }
    void setIgnoreNegativeX(bool ignore) { _ignoreNegativeX = ignore; }
    bool getIgnoreNegativeX() const { return _ignoreNegativeX; }
    void setIgnoreNegativeY(bool ignore) { _ignoreNegativeY = ignore; }
    bool getIgnoreNegativeY() const { return _ignoreNegativeY; }
    void setIgnoreNegativeZ(bool ignore) { _ignoreNegativeZ = ignore; }
    bool getIgnoreNegativeZ() const { return _ignoreNegativeZ; }
    void setMovementFrequency(float movementFrequency);
    float getMovementFrequency() const { return _movementFrequency; }
    void setMovement(const Vec3& movement);
    const Vec3& getMovement() const { return _movement; }
    bool isMovementSet() const { return _movementSet; }

    PSForceField& getForceField() { return _forceField; }

protected:
    PSForceFieldAffector() = default;

    // Built in prepare. The setters below forward to it only while generation is not suppressed.
    PSForceField _forceField;
    uint32_t _forceFieldType = PSForceField::FF_REALTIME_CALC;
    float _delta = 1.0f;
    // A scratch result reused for every particle, so it holds only the last particle's force.
    Vec3 _force;
    float _scaleForce = 400.0f;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    // Starts at 3.0 while the field's own default is 1.0; prepare hands this value over.
    double _persistence = 3.0;
    uint32_t _forceFieldSize = 64;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    bool _ignoreNegativeX = false;
    bool _ignoreNegativeY = false;
    bool _ignoreNegativeZ = false;
    Vec3 _movement{500.0f, 0.0f, 0.0f};
    // Off by default, so the default movement and period do nothing until one of their setters
    // turns it on.
    bool _movementSet = false;
    // The period of the movement, in seconds.
    float _movementFrequency = 5.0f;
    // Time within the current period, reset by notifyStart.
    float _movementTime = 0.0f;
    Vec3 _displacement;
    // The corner where prepare left the field; the swing is added to this each frame.
    Vec3 _basePosition;
    bool _suppressGeneration = false;
};

}  // namespace tessel

#pragma once

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_catmull_rom_spline.h"

namespace tessel {

// Carries each particle along a spline over its life: every frame it moves
// by the stretch of path that matches that frame's share of the life.
class PSPathFollower : public PSAffector {
public:
    static PSPathFollower* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    void addPoint(const Vec3& point) { _spline.addPoint(point); }
    void clearPoints() { _spline.clear(); }
    uint16_t getNumPoints() const { return _spline.getNumPoints(); }
    const Vec3& getPoint(uint16_t index) const { return _spline.getPoint(index); }

protected:
    PSPathFollower() = default;

    PSCatmullRomSpline _spline;
};

}  // namespace tessel

/*
 * Moves particles along a spline by the share of life each frame covers. Every frame adds the
 * spline difference between the fraction lived before and after the frame, so the particle traces
 * the path's shape from its own position rather than being placed on the path.
 */
#include "tessel/particle3d/runtime/affectors/ps_path_follower.h"

#include <algorithm>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSPathFollower* PSPathFollower::create() {
    auto* affector = new (std::nothrow) PSPathFollower();
    if (affector) affector->autorelease();
    return affector;
}

void PSPathFollower::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle || _spline.getNumPoints() == 0) return;
    const float total = particle->totalTimeToLive;
    // Without a life there is no share of it to travel (and no division).
    if (!(total > 0.0f)) return;
    const float lived = total - particle->timeToLive;
    // Clamped at 1 so the last frame never samples past the path's end, e.g. life 4 with 3 left
    // and delta 0.5 gives t0 0.25 and t1 0.375.
    const float t1 = std::min((lived + deltaTime) / total, 1.0f);
    const float t0 = lived / total;
    const Vec3 step = _spline.interpolate(t1) - _spline.interpolate(t0);
    // Each axis of the step is stretched by the matching affector scale.
    particle->position.x += step.x * _affectorScale.x;
    particle->position.y += step.y * _affectorScale.y;
    particle->position.z += step.z * _affectorScale.z;
}

void PSPathFollower::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* follower = static_cast<PSPathFollower*>(affector);
    // Copying onto itself would clear the spline before its points were read.
    if (follower == this) return;
    follower->_spline.clear();
    for (uint16_t i = 0; i < _spline.getNumPoints(); ++i) follower->_spline.addPoint(_spline.getPoint(i));
}

}  // namespace tessel

/*
 * Creates the affector and copies its radius to another of the same kind; it never moves
 * particles.
 */
#include "tessel/particle3d/runtime/affectors/ps_velocity_matching_affector.h"

#include <new>

namespace tessel {

PSVelocityMatchingAffector* PSVelocityMatchingAffector::create() {
    auto* affector = new (std::nothrow) PSVelocityMatchingAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSVelocityMatchingAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    // Assumes the target is of this kind.
    static_cast<PSVelocityMatchingAffector*>(affector)->_radius = _radius;
}

}  // namespace tessel

/*
 * Aligns each particle with the particle handled just before it in the same pass, using
 * _previousParticle as the link between consecutive affectParticle calls; firstParticleUpdate
 * seeds that link with the pass's first particle, so that particle is its own predecessor.
 */
#include "tessel/particle3d/runtime/affectors/ps_align_affector.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSAlignAffector* PSAlignAffector::create() {
    auto* affector = new (std::nothrow) PSAlignAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSAlignAffector::firstParticleUpdate(PSParticle3D* particle, float /*deltaTime*/) { _previousParticle = particle; }

void PSAlignAffector::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    if (!particle) return;
    // Called outside a pass: the particle is its own predecessor.
    if (!_previousParticle) _previousParticle = particle;
    // Vector from this particle to its predecessor; it is zero for the first particle of a pass.
    Vec3 toPrevious = _previousParticle->position - particle->position;
    // Height becomes the gap, e.g. a predecessor at (0,3,0) and a particle at (0,0,0) give height
    // 3, with width and depth kept.
    if (_resize) particle->setOwnDimensions(particle->width, toPrevious.length(), particle->depth);
    toPrevious.normalize();
    particle->orientation.x = toPrevious.x;
    particle->orientation.y = toPrevious.y;
    particle->orientation.z = toPrevious.z;
    _previousParticle = particle;
}

// The target must be a PSAlignAffector, since the static_cast does no check.
void PSAlignAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    static_cast<PSAlignAffector*>(affector)->_resize = _resize;
}

}  // namespace tessel

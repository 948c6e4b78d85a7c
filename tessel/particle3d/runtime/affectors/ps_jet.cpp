/*
 * Accelerates each particle along its own direction, using a dynamic attribute sampled at the
 * particle's time fraction.
 */
#include "tessel/particle3d/runtime/affectors/ps_jet.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSJetAffector::PSJetAffector() {
    auto* acceleration = new (std::nothrow) PSDynamicAttributeFixed();
    if (acceleration) acceleration->setValue(1.0f);
    _acceleration.reset(acceleration);
}

PSJetAffector* PSJetAffector::create() {
    auto* affector = new (std::nothrow) PSJetAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSJetAffector::setDynAcceleration(PSDynamicAttribute* acceleration) {
    if (acceleration) _acceleration.reset(acceleration);
}

void PSJetAffector::affectParticle(PSParticle3D* particle, float deltaTime) {
    _scaledAcceleration = PSDynamicAttributeSampler::sample(_acceleration.get(), particle->timeFraction) * deltaTime;
    // A particle at rest is pushed along the direction it was emitted with.
    const Vec3& heading = particle->direction == Vec3() ? particle->originalDirection : particle->direction;
    // Adding a multiple of itself scales the direction: acceleration 1 over 0.5 s turns (2, 0, 0)
    // into (3, 0, 0).
    particle->direction += heading * _scaledAcceleration;
}

void PSJetAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* jet = static_cast<PSJetAffector*>(affector);
    // Goes through setDynAcceleration, so the target gets its own clone. If this affector has no
    // attribute, the target keeps its own.
    if (jet != this && _acceleration) jet->setDynAcceleration(_acceleration->clone());
}

}  // namespace tessel

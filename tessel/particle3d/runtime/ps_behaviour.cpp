/*
 * Implements the base behaviour, whose per-particle hooks do nothing, and the slave behaviour,
 * which copies a master particle's position and direction on each update. Cloning builds a fresh
 * autoreleased object through create and copies attributes into it, so each derived type overrides
 * clone to build its own type.
 */
#include "tessel/particle3d/runtime/ps_behaviour.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSBehaviour* PSBehaviour::create() {
    auto* behaviour = new (std::nothrow) PSBehaviour();
    if (behaviour) behaviour->autorelease();
    return behaviour;
}

void PSBehaviour::updateBehaviour(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
void PSBehaviour::initParticleForEmission(PSParticle3D* /*particle*/) {}
void PSBehaviour::initParticleForExpiration(PSParticle3D* /*particle*/, float /*timeElapsed*/) {}

PSBehaviour* PSBehaviour::clone() {
    PSBehaviour* copy = create();
    if (copy) copyAttributesTo(copy);
    return copy;
}

void PSBehaviour::copyAttributesTo(PSBehaviour* behaviour) {
    behaviour->_particleSystem = _particleSystem;
    behaviour->_behaviourType = _behaviourType;
    behaviour->_behaviourScale = _behaviourScale;
}

PSSlaveBehaviour* PSSlaveBehaviour::create() {
    auto* behaviour = new (std::nothrow) PSSlaveBehaviour();
    if (behaviour) behaviour->autorelease();
    return behaviour;
}

void PSSlaveBehaviour::setMasterParticle(PSParticle3D* master) {
    _masterParticle = master;
    // The generation is recorded so that a later update can tell whether the master's pooled
    // object has since begun a new life.
    _masterGeneration = master ? master->generation : 0;
}

void PSSlaveBehaviour::updateBehaviour(PSParticle3D* particle, float /*deltaTime*/) {
    if (!_masterParticle) return;
    // Either test ends the link for good. The pointer is cleared, so later updates return at once.
    if (_masterParticle->generation != _masterGeneration ||
        (_masterParticle->eventFlags & PSParticle3D::PEF_EXPIRED)) {
        // The master's life is over: the particle moves on its own from here.
        _masterParticle = nullptr;
        return;
    }
    particle->position = _masterParticle->position;
    particle->direction = _masterParticle->direction;
}

void PSSlaveBehaviour::initParticleForEmission(PSParticle3D* /*particle*/) { _masterParticle = nullptr; }

PSBehaviour* PSSlaveBehaviour::clone() {
    PSSlaveBehaviour* copy = create();
    if (copy) copyAttributesTo(copy);
    return copy;
}

// Adds nothing to the base copy, so the clone keeps its default null master and zero generation.
void PSSlaveBehaviour::copyAttributesTo(PSBehaviour* behaviour) { PSBehaviour::copyAttributesTo(behaviour); }

}  // namespace tessel

/*
 * Implements what observers do when their condition holds: each handle acts on the technique or
 * particle the observer passes in, and a null particle is tolerated throughout. Named parts are
 * looked up first in the triggering technique, then in the sibling techniques of its parent
 * system, afresh on every call. The placement handler instead caches the emitter it finds and the
 * technique that owns it, listens to that technique, and drops the cache when techniqueGone
 * reports that technique. Each copyAttributesTo copies the shared fields, then its own fields only
 * when the target is of the same kind.
 */
#include "tessel/particle3d/runtime/observers/ps_event_handler_kinds.h"

#include <new>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// Passes a null from a failed nothrow allocation straight through; otherwise the handler is
// autoreleased before it is returned.
template <class Kind>
Kind* autoreleased(Kind* handler) {
    if (handler) handler->autorelease();
    return handler;
}

// A part by name in the technique, else in its siblings (the parent
// system's techniques in order); `where` receives the technique it is in.
template <class Part, class Lookup>
Part* findInTechniqueOrSiblings(PSParticleSystem3D* technique, const std::string& name, Lookup lookup,
                                PSParticleSystem3D** where = nullptr) {
    // With no technique there is nowhere to look, so the result is null and `where` is left
    // untouched.
    if (!technique) return nullptr;
    // The triggering technique is searched first, so a part in it hides any sibling part of the
    // same name.
    if (Part* part = lookup(technique, name)) {
        if (where) *where = technique;
        return part;
    }
    PSParticleSystem3D* system = technique->getParentParticleSystem();
    if (!system) return nullptr;
    // Siblings are tried in the parent system's child order and the first match wins; children
    // that are not techniques are skipped.
    for (Node* child : system->getChildren()) {
        auto* sibling = dynamic_cast<PSParticleSystem3D*>(child);
        if (!sibling) continue;
        if (Part* part = lookup(sibling, name)) {
            if (where) *where = sibling;
            return part;
        }
    }
    return nullptr;
}

// The optional `where` lets the placement handler learn which technique owns the emitter, so it
// can listen to that one.
PSEmitter* findEmitter(PSParticleSystem3D* technique, const std::string& name, PSParticleSystem3D** where = nullptr) {
    return findInTechniqueOrSiblings<PSEmitter>(
        technique, name, [](PSParticleSystem3D* t, const std::string& n) { return t->getEmitter(n); }, where);
}

PSAffector* findAffector(PSParticleSystem3D* technique, const std::string& name) {
    return findInTechniqueOrSiblings<PSAffector>(
        technique, name, [](PSParticleSystem3D* t, const std::string& n) { return t->getAffector(n); });
}

PSObserver* findObserver(PSParticleSystem3D* technique, const std::string& name) {
    return findInTechniqueOrSiblings<PSObserver>(
        technique, name, [](PSParticleSystem3D* t, const std::string& n) { return t->getObserver(n); });
}

}  // namespace

// DoAffector.

PSDoAffectorEventHandler* PSDoAffectorEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoAffectorEventHandler());
}

void PSDoAffectorEventHandler::handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) {
    // The affector is looked up on every event and is not cached, so a missing name costs a search
    // each time and the event does nothing.
    PSAffector* affector = findAffector(technique, _affectorName);
    if (!affector) return;
    // With pre_post the affector's pre- and post-update wrap the single particle, mirroring an
    // ordinary update pass.
    if (_prePost) affector->preUpdateAffector(timeElapsed);
    // Observers that fire without a particle leave nothing to affect.
    if (particle) affector->affectParticle(particle, timeElapsed);
    if (_prePost) affector->postUpdateAffector(timeElapsed);
}

void PSDoAffectorEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    if (auto* kind = dynamic_cast<PSDoAffectorEventHandler*>(eventHandler)) {
        kind->_affectorName = _affectorName;
        kind->_prePost = _prePost;
    }
}

// DoEnableComponent.

PSDoEnableComponentEventHandler* PSDoEnableComponentEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoEnableComponentEventHandler());
}

void PSDoEnableComponentEventHandler::handle(PSParticleSystem3D* technique, PSParticle3D* /*particle*/,
                                             float /*timeElapsed*/) {
    switch (_componentType) {
        case CT_TECHNIQUE: {
            // Techniques are matched by name among the parent system's children only, without the
            // own-technique-first search used for the other kinds.
            PSParticleSystem3D* system = technique ? technique->getParentParticleSystem() : nullptr;
            if (!system) return;
            for (Node* child : system->getChildren()) {
                auto* sibling = dynamic_cast<PSParticleSystem3D*>(child);
                if (sibling && sibling->getName() == _componentName) {
                    sibling->setEnabled(_enableComponent);
                    return;
                }
            }
            return;
        }
        case CT_EMITTER:
            if (PSEmitter* emitter = findEmitter(technique, _componentName)) emitter->setEnabled(_enableComponent);
            return;
        case CT_AFFECTOR:
            if (PSAffector* affector = findAffector(technique, _componentName)) affector->setEnabled(_enableComponent);
            return;
        case CT_OBSERVER:
            if (PSObserver* observer = findObserver(technique, _componentName)) observer->setEnabled(_enableComponent);
            return;
        // setComponentType accepts any int32, and a code outside the four kinds is ignored here.
        default:
            return;
    }
}

void PSDoEnableComponentEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    if (auto* kind = dynamic_cast<PSDoEnableComponentEventHandler*>(eventHandler)) {
        kind->_componentType = _componentType;
        kind->_componentName = _componentName;
        kind->_enableComponent = _enableComponent;
    }
}

// DoExpire, DoFreeze, DoStopSystem.

PSDoExpireEventHandler* PSDoExpireEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoExpireEventHandler());
}

void PSDoExpireEventHandler::handle(PSParticleSystem3D* /*technique*/, PSParticle3D* particle, float /*timeElapsed*/) {
    // A null particle is ignored; otherwise the remaining life is zeroed.
    if (particle) particle->timeToLive = 0.0f;
}

PSDoFreezeEventHandler* PSDoFreezeEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoFreezeEventHandler());
}

void PSDoFreezeEventHandler::handle(PSParticleSystem3D* /*technique*/, PSParticle3D* particle, float /*timeElapsed*/) {
    if (particle) particle->frozen = true;
}

PSDoStopSystemEventHandler* PSDoStopSystemEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoStopSystemEventHandler());
}

void PSDoStopSystemEventHandler::handle(PSParticleSystem3D* technique, PSParticle3D* /*particle*/,
                                        float /*timeElapsed*/) {
    // The whole parent system is stopped, not only this technique; a technique without a parent is
    // left running.
    if (technique && technique->getParentParticleSystem()) technique->getParentParticleSystem()->stopParticleSystem();
}

// DoScale.

PSDoScaleEventHandler* PSDoScaleEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoScaleEventHandler());
}

void PSDoScaleEventHandler::handle(PSParticleSystem3D* /*technique*/, PSParticle3D* particle, float timeElapsed) {
    if (!particle) return;
    if (_scaleType == ST_TIME_TO_LIVE) {
        // The life shrinks in proportion to what is left: fraction 0.2, 0.5 s elapsed and 4 s left
        // remove 0.2 × 0.5 × 4 = 0.4, leaving 3.6.
        particle->timeToLive -= _scaleFraction * timeElapsed * particle->timeToLive;
    } else if (_scaleType == ST_VELOCITY) {
        // The direction vector grows by the same per-second fraction: fraction 0.2 over 0.5 s
        // multiplies it by 1.1. Scale types other than these two change nothing.
        particle->direction += particle->direction * (_scaleFraction * timeElapsed);
    }
}

void PSDoScaleEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    if (auto* kind = dynamic_cast<PSDoScaleEventHandler*>(eventHandler)) {
        kind->_scaleFraction = _scaleFraction;
        kind->_scaleType = _scaleType;
    }
}

// DoPlacementParticle.

PSDoPlacementParticleEventHandler* PSDoPlacementParticleEventHandler::create() {
    return autoreleased(new (std::nothrow) PSDoPlacementParticleEventHandler());
}

void PSDoPlacementParticleEventHandler::handle(PSParticleSystem3D* technique, PSParticle3D* particle,
                                               float timeElapsed) {
    if (!particle) return;
    // The emitter is resolved lazily on the first event with a particle; if it is not found,
    // nothing is emitted and the lookup is retried on the next event.
    if (!_found) {
        PSParticleSystem3D* where = nullptr;
        PSEmitter* emitter = findEmitter(technique, _forceEmitterName, &where);
        if (!emitter) return;
        _system = where;
        _emitter = emitter;
        // Registering as a listener is what routes the forced particles back into particleEmitted.
        _system->addListener(this);
        _found = true;
    }
    // A life inherited from a particle that is expiring ends within the
    // walk that places it: never drawn, its own expiry would place the next
    // such life at the next walk, and so on for as long as the technique runs.
    if (_inheritTimeToLive && !(timeElapsed <= particle->timeToLive)) return;
    if (_system) {
        // The trigger's values are copied before forcing emission, because particleEmitted reads
        // only the copy.
        takeBaseValues(*particle);
        // The flag marks the window in which emitted particles are this handler's own; particles
        // the emitter releases at other times are left alone.
        _placing = true;
        _system->forceEmission(_emitter, _numberOfParticles);
    }
    // The flag is cleared on every path that reaches here, so a later ordinary emission never
    // inherits stale values.
    _placing = false;
}

void PSDoPlacementParticleEventHandler::takeBaseValues(const PSParticle3D& particle) {
    _base.particleType = particle.particleType;
    _base.position = particle.position;
    _base.direction = particle.direction;
    _base.originalDirectionLength = particle.originalDirectionLength;
    _base.originalVelocity = particle.originalVelocity;
    _base.originalScaledDirectionLength = particle.originalScaledDirectionLength;
    _base.orientation = particle.orientation;
    _base.originalOrientation = particle.originalOrientation;
    _base.timeToLive = particle.timeToLive;
    _base.totalTimeToLive = particle.totalTimeToLive;
    _base.timeFraction = particle.timeFraction;
    _base.mass = particle.mass;
    _base.textureAnimationTimeStep = particle.textureAnimationTimeStep;
    _base.textureAnimationTimeStepCount = particle.textureAnimationTimeStepCount;
    _base.textureCoordsCurrent = particle.textureCoordsCurrent;
    _base.textureAnimationDirectionUp = particle.textureAnimationDirectionUp;
    _base.color = particle.color;
    _base.originalColor = particle.originalColor;
    _base.width = particle.width;
    _base.height = particle.height;
    _base.depth = particle.depth;
}

void PSDoPlacementParticleEventHandler::techniqueGone(PSParticleSystem3D* technique) {
    // Reports about other techniques are ignored; only the cached owner matters.
    if (technique != _system) return;
    _system = nullptr;
    _emitter = nullptr;
    // With _found cleared, the next handle searches again and registers with whichever technique
    // then owns the emitter.
    _found = false;
}

void PSDoPlacementParticleEventHandler::particleEmitted(PSParticleSystem3D* /*technique*/, PSParticle3D* particle) {
    // Only particles from the cached emitter, emitted during this handler's own forceEmission, are
    // changed.
    if (!particle || !_placing || particle->parentEmitter != _emitter) return;
    const BaseValues& base = _base;
    // Orientation, texture coordinates, colour and dimensions transfer only when both the trigger
    // and the new particle are visual; position, direction, life and mass transfer regardless.
    const bool bothVisual =
        particle->particleType == PSParticle3D::PT_VISUAL && base.particleType == PSParticle3D::PT_VISUAL;
    if (_inheritPosition) {
        particle->position = base.position;
        particle->originalPosition = base.position;
    }
    if (_inheritDirection) {
        particle->direction = base.direction;
        particle->originalDirection = base.direction;
        particle->originalDirectionLength = base.originalDirectionLength;
        particle->originalVelocity = base.originalVelocity;
        particle->originalScaledDirectionLength = base.originalScaledDirectionLength;
    }
    if (_inheritOrientation && bothVisual) {
        particle->orientation = base.orientation;
        particle->originalOrientation = base.originalOrientation;
    }
    if (_inheritTimeToLive) {
        particle->timeToLive = base.timeToLive;
        particle->totalTimeToLive = base.totalTimeToLive;
        particle->timeFraction = base.timeFraction;
    }
    if (_inheritMass) particle->mass = base.mass;
    if (_inheritTextureCoordinate && bothVisual) {
        particle->textureAnimationTimeStep = base.textureAnimationTimeStep;
        particle->textureAnimationTimeStepCount = base.textureAnimationTimeStepCount;
        particle->textureCoordsCurrent = base.textureCoordsCurrent;
        particle->textureAnimationDirectionUp = base.textureAnimationDirectionUp;
    }
    if (_inheritColour && bothVisual) {
        particle->color = base.color;
        particle->originalColor = base.originalColor;
    }
    // Each dimension goes through setOwnDimensions on its own and keeps the particle's other two
    // current values, so with all three flags set the three calls end with all base dimensions.
    if (_inheritParticleWidth && bothVisual) particle->setOwnDimensions(base.width, particle->height, particle->depth);
    if (_inheritParticleHeight && bothVisual) particle->setOwnDimensions(particle->width, base.height, particle->depth);
    if (_inheritParticleDepth && bothVisual) particle->setOwnDimensions(particle->width, particle->height, base.depth);
}

void PSDoPlacementParticleEventHandler::particleExpired(PSParticleSystem3D* /*technique*/,
                                                        PSParticle3D* /*particle*/) {}

void PSDoPlacementParticleEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    // A target of another kind gets only the shared fields copied above.
    auto* kind = dynamic_cast<PSDoPlacementParticleEventHandler*>(eventHandler);
    if (!kind) return;
    kind->_forceEmitterName = _forceEmitterName;
    kind->_numberOfParticles = _numberOfParticles;
    kind->_inheritPosition = _inheritPosition;
    kind->_inheritDirection = _inheritDirection;
    kind->_inheritOrientation = _inheritOrientation;
    kind->_inheritTimeToLive = _inheritTimeToLive;
    kind->_inheritMass = _inheritMass;
    kind->_inheritTextureCoordinate = _inheritTextureCoordinate;
    kind->_inheritColour = _inheritColour;
    kind->_inheritParticleWidth = _inheritParticleWidth;
    kind->_inheritParticleHeight = _inheritParticleHeight;
    kind->_inheritParticleDepth = _inheritParticleDepth;
}

}  // namespace tessel

// The per-frame work of a technique: preparation and pool filling,
// emission, the particle pass and the movement of particles.
#include <algorithm>
#include <new>

#include "tessel/core/log.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_limits.h"
#include "tessel/particle3d/runtime/observers/ps_observer.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"
#include "tessel/particle3d/runtime/renderers/ps_render.h"

namespace tessel {

namespace {

PSParticle3D* scripted(Particle3D* particle) { return static_cast<PSParticle3D*>(particle); }
PSAffector* scripted(Particle3DAffector* affector) { return static_cast<PSAffector*>(affector); }

Vec3 multiply(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

}  // namespace

void PSParticleSystem3D::update(float delta) {
    if (_isMarkedForEmission) return;
    if (_state == State::PAUSE) return;
    if (walkRefused()) return;
    if (_state == State::STOP) {
        // Expiries still due to the observers keep the walk going one more frame.
        // Its own particles: a stopped system stops at once, its techniques each when empty.
        if (ownAliveParticleCount() == 0 && _deferredExpiryCount == 0) {
            forceStopParticleSystem();
            return;
        }
    }
    forceUpdate(delta);
}

PSParticleSystem3D::DerivedCacheScope::DerivedCacheScope(PSParticleSystem3D* technique)
    : _technique(technique), _owner(!technique->_derivedCached) {
    if (!_owner) return;
    technique->decomposeDerived(&technique->_cachedDerivedPosition, &technique->_cachedDerivedOrientation,
                                &technique->_cachedDerivedScale);
    Mat4::createRotation(technique->_cachedDerivedOrientation, &technique->_cachedDerivedRotation);
    technique->_derivedCached = true;
}

PSParticleSystem3D::DerivedCacheScope::~DerivedCacheScope() {
    if (_owner) _technique->_derivedCached = false;
}

bool PSParticleSystem3D::walkRefused() const {
    if (!_inWalk) return false;
    // A second walk would meet the particles this one holds and end their
    // lives again, and leave the positions this one keeps pointing into the
    // wrong list.
    log("PSParticleSystem3D: technique \"%s\": a walk was asked for during its own walk; refused", getName().c_str());
    return true;
}

void PSParticleSystem3D::forceUpdate(float delta) {
    if (walkRefused()) return;
    _inWalk = true;
    DerivedCacheScope cache(this);
    if (!_emitters.empty()) calculateRotationOffset();
    prepared();
    if (!_emitters.empty()) {
        emitParticles(delta);
        preUpdator(delta);
        walkPools(delta);
        postUpdator(delta);
    }
    const Vec3 derivedPosition = getDerivedPosition();
    _latestPositionDiff = derivedPosition - _latestPosition;
    _latestPosition = derivedPosition;
    _latestOrientation = getDerivedOrientation();
    _timeElapsedSinceStart += delta;
    _inWalk = false;
}

void PSParticleSystem3D::calculateRotationOffset() {
    if (_isMarkedForEmission) {
        _rotationCentre = _parentParticleSystem ? _parentParticleSystem->getDerivedPosition() : getDerivedPosition();
    } else {
        _rotationCentre = getDerivedPosition();
    }
    Quaternion latestInverse = _latestOrientation;
    latestInverse.inverse();
    Quaternion::multiply(getDerivedOrientation(), latestInverse, &_rotationOffset);
}

void PSParticleSystem3D::prepared() {
    if (!_prepared) {
        if (_psRender) _psRender->prepare();
        for (PSBehaviour* behaviour : _behaviourTemplates) behaviour->prepare();
        for (PSEmitter* emitter : _emitters) emitter->prepare();
        for (Particle3DAffector* affector : _affectors) scripted(affector)->prepare();
        if (!_poolsPrepared) registerPools();
        _prepared = true;
        _timeElapsedSinceStart = 0.0f;
        _latestPosition = getDerivedPosition();
        if (_parentParticleSystem) _particleSystemScaleVelocity = _parentParticleSystem->_particleSystemScaleVelocity;
    }
    if (!_emitters.empty()) notifyRescaled(getDerivedScale());
}

void PSParticleSystem3D::registerPools() {
    auto addSource = [](std::map<std::string, PoolSource>& sources, const std::string& name, Ref* source,
                        uint32_t quota) {
        PoolSource& entry = sources[name];
        if (!entry.source) {
            source->retain();
            entry.source = source;
        }
        // Each emitter of the entity brings its own quota to the shared pool.
        entry.capacity = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{entry.capacity} + quota, UINT32_MAX));
    };
    for (PSEmitter* emitter : _emitters) {
        if (emitter->getEmitsType() == PSEmitter::ET_TECHNIQUE) {
            auto* emitted = dynamic_cast<PSParticleSystem3D*>(emitter->getEmitsEntity());
            if (!emitted) continue;
            if (emitsFromWithin(emitted)) {
                if (emitted->_selfEmissionReported) continue;
                emitted->_selfEmissionReported = true;
                log("PSParticleSystem3D: technique \"%s\" emits itself through \"%s\"; it is not emitted again",
                    emitted->getName().c_str(), getName().c_str());
                continue;
            }
            addSource(_emittedTechniqueSources, emitted->getName(), emitted, _emittedTechniqueQuota);
            _emittedTechniquePool[emitted->getName()];
        } else if (emitter->getEmitsType() == PSEmitter::ET_EMITTER) {
            auto* emitted = dynamic_cast<PSEmitter*>(emitter->getEmitsEntity());
            if (!emitted) continue;
            addSource(_emittedEmitterSources, emitted->getName(), emitted, _emittedEmitterQuota);
            _emittedEmitterPool[emitted->getName()];
        }
    }
    _poolsPrepared = true;
}

bool PSParticleSystem3D::emitsFromWithin(const PSParticleSystem3D* source) const {
    for (const PSParticleSystem3D* technique = this; technique; technique = technique->_emittingOwner) {
        if (technique == source || technique->_copiedFrom == source) return true;
    }
    return false;
}

void PSParticleSystem3D::growPool(ParticlePool& pool, PSEmitter* emitter, uint32_t wanted) {
    const std::size_t free = pool.freeCount();
    if (free >= wanted) return;
    const int32_t type = emitter->getEmitsType();
    Ref* source = nullptr;
    uint32_t capacity = _particleQuota;
    if (type != PSEmitter::ET_VISUAL) {
        auto& sources = type == PSEmitter::ET_TECHNIQUE ? _emittedTechniqueSources : _emittedEmitterSources;
        auto found = sources.find(emitter->getEmitsName());
        if (found == sources.end()) return;
        source = found->second.source;
        capacity = found->second.capacity;
    }
    const std::size_t total = pool.totalCount();
    if (total >= capacity) return;
    std::size_t target = total + (wanted - free);
    // Light particles grow at least twice as large, so growth soon stops;
    // technique copies are heavy and are made one by one as needed.
    if (type != PSEmitter::ET_TECHNIQUE) target = std::max(target, total * 2);
    target = std::min<std::size_t>(target, capacity);
    while (pool.totalCount() < target && addPooledParticle(pool, type, source)) {
    }
}

bool PSParticleSystem3D::addPooledParticle(ParticlePool& pool, int32_t emitsType, Ref* source) {
    // A particle carries its own copy of every behaviour template.
    uint64_t cost = 1 + _behaviourTemplates.size();
    if (emitsType == PSEmitter::ET_TECHNIQUE) {
        cost += static_cast<PSParticleSystem3D*>(source)->copyCost();
    } else if (emitsType == PSEmitter::ET_EMITTER) {
        cost += kParticlesPerCopiedPart;
    }
    if (!chargeBudget(cost)) return false;
    auto* particle = new (std::nothrow) PSParticle3D();
    Ref* entity = nullptr;
    if (particle && emitsType == PSEmitter::ET_TECHNIQUE) {
        entity = static_cast<PSParticleSystem3D*>(source)->clone();
    } else if (particle && emitsType == PSEmitter::ET_EMITTER) {
        entity = static_cast<PSEmitter*>(source)->clone();
    }
    if (!particle || (source && !entity)) {
        delete particle;
        refundBudget(cost);
        return false;
    }
    PSParticleSystem3D* copy = nullptr;
    if (entity) {
        entity->retain();
        particle->entity = entity;
        if (emitsType == PSEmitter::ET_TECHNIQUE) {
            copy = static_cast<PSParticleSystem3D*>(entity);
            copy->_copiedFrom = static_cast<PSParticleSystem3D*>(source);
            copy->_emittingOwner = this;
            shareBudgetWith(copy);
            particle->particleType = PSParticle3D::PT_TECHNIQUE;
        } else {
            particle->particleType = PSParticle3D::PT_EMITTER;
        }
    }
    particle->copyBehaviours(_behaviourTemplates);
    pool.addData(particle);
    if (copy) copy->prepared();
    return true;
}

void PSParticleSystem3D::unPrepared() {
    if (!_prepared) return;
    if (_psRender) _psRender->unPrepare();
    for (PSBehaviour* behaviour : _behaviourTemplates) behaviour->unPrepare();
    for (PSEmitter* emitter : _emitters) {
        if (emitter->isEnabled()) emitter->unPrepare();
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) scripted(affector)->unPrepare();
    }
    _particlePool.retireAll();
    _deferredExpiryCount = 0;
    _spentInWalkCount = 0;
    for (auto& entry : _emittedEmitterPool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* emitter = static_cast<PSEmitter*>(scripted(particle)->entity)) emitter->unPrepare();
        }
        entry.second.retireAll();
    }
    for (auto& entry : _emittedTechniquePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* technique = static_cast<PSParticleSystem3D*>(scripted(particle)->entity)) technique->unPrepared();
        }
        entry.second.retireAll();
    }
    _prepared = false;
}

void PSParticleSystem3D::emitParticles(float elapsedTime) {
    for (PSEmitter* emitter : _emitters) {
        if (!emitter->isMarkedForEmission()) {
            executeEmitParticles(emitter, emitter->calculateRequestedParticles(elapsedTime), elapsedTime);
        }
    }
}

void PSParticleSystem3D::forceEmission(PSEmitter* emitter, uint32_t count) {
    if (_isEnabled) executeEmitParticles(emitter, count, 0.0f);
}

void PSParticleSystem3D::executeEmitParticles(PSEmitter* emitter, uint32_t requested, float elapsedTime) {
    if (_state == State::STOP || !emitter) return;
    if (requested == 0) return;
    ParticlePool* pool = nullptr;
    switch (emitter->getEmitsType()) {
        case PSEmitter::ET_VISUAL:
            pool = &_particlePool;
            break;
        case PSEmitter::ET_TECHNIQUE: {
            auto found = _emittedTechniquePool.find(emitter->getEmitsName());
            if (found != _emittedTechniquePool.end()) pool = &found->second;
            break;
        }
        case PSEmitter::ET_EMITTER: {
            auto found = _emittedEmitterPool.find(emitter->getEmitsName());
            if (found != _emittedEmitterPool.end()) pool = &found->second;
            break;
        }
        default:
            break;
    }
    if (!pool) return;
    growPool(*pool, emitter, requested);
    emitIntoPool(*pool, emitter, requested, elapsedTime);
}

void PSParticleSystem3D::emitIntoPool(ParticlePool& pool, PSEmitter* emitter, uint32_t requested,
                                      float elapsedTime) {
    if (requested == 0 || pool.freeCount() == 0) return;
    DerivedCacheScope cache(this);
    const Vec3 scale = getDerivedScale();
    const Mat4 rotation = getDerivedRotation();
    const float step = elapsedTime / static_cast<float>(requested);
    float timePoint = 0.0f;
    for (uint32_t i = 0; i < requested; ++i) {
        PSParticle3D* particle = scripted(pool.activateOne());
        if (!particle) break;
        // Often the particle that has just expired: nothing of that life may
        // show, but observers may still be looking at that expiry.
        keepExpiryUnderObservation(particle);
        particle->startAsNew();
        particle->eventFlags = PSParticle3D::PEF_EMITTED;
        particle->emittedInWalk = _walkCount;
        for (PSBehaviour* behaviour : particle->behaviours) behaviour->initParticleForEmission(particle);
        emitter->initParticleForEmission(particle);
        rotation.transformVector(particle->direction, &particle->direction);
        rotation.transformVector(particle->originalDirection, &particle->originalDirection);
        for (Particle3DAffector* affector : _affectors) {
            if (affector->isEnabled()) scripted(affector)->initParticleForEmission(particle);
        }
        for (std::size_t l = 0; l < _listeners.size();) {
            PSListener* listener = _listeners[l];
            listener->particleEmitted(this, particle);
            if (l < _listeners.size() && _listeners[l] == listener) ++l;  // else it unhooked itself
        }
        particle->position += multiply(particle->direction, scale) * (timePoint * _particleSystemScaleVelocity);
        timePoint += step;
        startCarriedEntity(particle);
    }
}

void PSParticleSystem3D::startCarriedEntity(PSParticle3D* particle) {
    if (!particle->entity) return;
    if (particle->particleType == PSParticle3D::PT_TECHNIQUE) {
        static_cast<PSParticleSystem3D*>(particle->entity)->startAsEmitted();
    } else if (particle->particleType == PSParticle3D::PT_EMITTER) {
        static_cast<PSEmitter*>(particle->entity)->startAsEmitted(particle->position);
    }
}

void PSParticleSystem3D::startAsEmitted() {
    _timeElapsedSinceStart = 0.0f;
    if (_render) _render->notifyStart();
    for (PSObserver* observer : _observers) observer->notifyStart();
    for (PSEmitter* emitter : _emitters) emitter->notifyStart();
    for (Particle3DAffector* affector : _affectors) scripted(affector)->notifyStart();
    _state = State::RUNNING;
}

void PSParticleSystem3D::preUpdator(float elapsedTime) {
    for (PSEmitter* emitter : _emitters) {
        if (!emitter->isEmitterDone()) emitter->preUpdateEmitter(elapsedTime);
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) scripted(affector)->preUpdateAffector(elapsedTime);
    }
    for (PSObserver* observer : _observers) {
        if (observer->isEnabled()) observer->preUpdateObserver(elapsedTime);
    }
    for (auto& entry : _emittedEmitterPool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* emitter = static_cast<PSEmitter*>(scripted(particle)->entity)) {
                emitter->preUpdateEmitter(elapsedTime);
            }
        }
    }
    for (auto& entry : _emittedTechniquePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* technique = static_cast<PSParticleSystem3D*>(scripted(particle)->entity)) {
                technique->preUpdator(elapsedTime);
            }
        }
    }
}

void PSParticleSystem3D::updator(float elapsedTime) {
    if (walkRefused()) return;
    _inWalk = true;
    walkPools(elapsedTime);
    _inWalk = false;
}

void PSParticleSystem3D::walkPools(float elapsedTime) {
    bool firstActiveParticle = true;
    bool firstParticle = true;
    // What handlers place while the expiries deferred to this walk are shown
    // belongs to this walk, as do the particles its handlers place.
    ++_walkCount;
    if (_deferredExpiryCount > 0) showDeferredExpiries(elapsedTime, firstParticle);
    processParticle(_particlePool, firstActiveParticle, firstParticle, elapsedTime);
    for (auto& entry : _emittedEmitterPool) {
        processParticle(entry.second, firstActiveParticle, firstParticle, elapsedTime);
    }
    for (auto& entry : _emittedTechniquePool) {
        processParticle(entry.second, firstActiveParticle, firstParticle, elapsedTime);
    }
    if (_spentInWalkCount > 0) retireSpentInWalk();
}

void PSParticleSystem3D::retireSpentInWalk() {
    // Each pool remembers where the particles it holds stand, so this costs
    // what was spent, not a second walk of every pool.
    _particlePool.retireHeld();
    for (auto& entry : _emittedEmitterPool) entry.second.retireHeld();
    for (auto& entry : _emittedTechniquePool) entry.second.retireHeld();
    _spentInWalkCount = 0;
}

void PSParticleSystem3D::processParticle(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle,
                                         float elapsedTime) {
    const Vec3 scale = getDerivedScale();
    // Particles that handlers and carried emitters emit during the walk are
    // appended and walked too, and live or expire by their time to live as
    // every particle does: one placed with no life for this frame (say, with
    // what an expiring particle has left) is never drawn. Its expiry is shown
    // to the observers at the next walk: shown in this one, it could hand
    // them an event that places another in this walk, without end.
    for (Particle3D* base = pool.first(); base; base = pool.next()) {
        PSParticle3D* particle = scripted(base);
        const bool emittedDuringWalk = particle->emittedInWalk == _walkCount;
        const bool expired = !(elapsedTime <= particle->timeToLive);
        if (!expired) {
            // No per-emitter step: a scripted emitter's per-particle update does nothing.
            particle->process(elapsedTime);
            for (Particle3DAffector* affector : _affectors) {
                if (affector->isEnabled()) {
                    scripted(affector)->processParticle(particle, elapsedTime, firstActiveParticle);
                }
            }
            if (_psRender) _psRender->updateRender(particle, elapsedTime, firstActiveParticle);
            if (_isEnabled && particle->entity) {
                if (particle->particleType == PSParticle3D::PT_TECHNIQUE) {
                    auto* technique = static_cast<PSParticleSystem3D*>(particle->entity);
                    technique->setPosition3D(particle->position);
                    technique->setRotationQuat(particle->orientation);
                    technique->forceUpdate(elapsedTime);
                } else if (particle->particleType == PSParticle3D::PT_EMITTER) {
                    auto* emitter = static_cast<PSEmitter*>(particle->entity);
                    emitter->setPosition(particle->position);
                    executeEmitParticles(emitter, emitter->calculateRequestedParticles(elapsedTime), elapsedTime);
                }
            }
            firstActiveParticle = false;
            particle->latestPosition = particle->position;
            processMotion(particle, elapsedTime, scale);
        } else {
            particle->eventFlags |= PSParticle3D::PEF_EXPIRED;
            handleParticleExpiry(particle, elapsedTime);
            pool.retireCurrent();
            if (emittedDuringWalk) {
                deferExpiry(*particle);
                continue;
            }
        }
        // A handler may take a retired particle straight back for a new life
        // (a placement from the same pool); from then on the object is a new
        // particle, which its emission has set up and the walk reaches later.
        const uint32_t generation = particle->generation;
        if (!_observers.empty()) showToObservers(particle, expired, elapsedTime, firstParticle);
        firstParticle = false;
        if (particle->generation != generation) continue;
        particle->eventFlags &= PSParticle3D::PEF_EXPIRED;
        particle->timeToLive -= elapsedTime;
        if (!expired && particle->timeToLive < 0.0f) {
            // A handler spent the rest of its life (an expiry, say): it ends
            // now and is not drawn again. The observers see the expiry at the
            // next walk, as they would have seen it had it lived this frame out.
            // It keeps its slot until the walk ends: freed now, a placement
            // later in this walk could take it, be walked, place and expire
            // in turn, without end. Kept, what one walk places is bounded by
            // the pool.
            particle->eventFlags |= PSParticle3D::PEF_EXPIRED;
            handleParticleExpiry(particle, elapsedTime);
            deferExpiry(*particle);
            // Not held when a callee already retired it (a restart, say).
            if (pool.holdCurrent(particle)) ++_spentInWalkCount;
        }
    }
}

void PSParticleSystem3D::showToObservers(PSParticle3D* particle, bool expired, float elapsedTime,
                                         bool firstParticle) {
    if (!expired) {
        // A live particle is never taken back.
        for (PSObserver* observer : _observers) {
            if (observer->isEnabled()) observer->updateObserver(particle, elapsedTime, firstParticle);
        }
        return;
    }
    _expiryUnderObservation = particle;
    _expiryKept = false;
    for (PSObserver* observer : _observers) {
        if (observer->isEnabled()) observer->updateObserver(observedParticle(particle), elapsedTime, firstParticle);
    }
    _expiryUnderObservation = nullptr;
    _expiryKept = false;
}

void PSParticleSystem3D::deferExpiry(const PSParticle3D& particle) {
    if (_observers.empty()) return;
    if (_deferredExpiryCount == _deferredExpiries.size()) {
        // Grows to the most one walk defers, then is reused.
        std::unique_ptr<PSParticle3D> copy(new (std::nothrow) PSParticle3D());
        if (!copy) return;
        _deferredExpiries.push_back(std::move(copy));
    }
    particle.copyLifeTo(*_deferredExpiries[_deferredExpiryCount++]);
}

void PSParticleSystem3D::showDeferredExpiries(float elapsedTime, bool& firstParticle) {
    // Copies, which no placement can take back. Nothing is deferred while
    // they are shown: that happens only in the pools' walks, which follow.
    const std::size_t count = _deferredExpiryCount;
    for (std::size_t i = 0; i < count; ++i) {
        PSParticle3D* expiry = _deferredExpiries[i].get();
        for (PSObserver* observer : _observers) {
            if (observer->isEnabled()) observer->updateObserver(expiry, elapsedTime, firstParticle);
        }
        firstParticle = false;
    }
    _deferredExpiryCount = 0;
}

void PSParticleSystem3D::keepExpiryUnderObservation(PSParticle3D* particle) {
    if (particle != _expiryUnderObservation || _expiryKept) return;
    // Made once per technique, on the first such placement.
    if (!_keptExpiry) _keptExpiry.reset(new (std::nothrow) PSParticle3D());
    if (!_keptExpiry) return;
    particle->copyLifeTo(*_keptExpiry);
    _expiryKept = true;
}

void PSParticleSystem3D::processMotion(PSParticle3D* particle, float timeElapsed, const Vec3& scale) {
    if (particle->frozen) return;
    const bool emittedThisFrame = (particle->eventFlags & PSParticle3D::PEF_EMITTED) != 0;
    if (!emittedThisFrame) {
        if (!(particle->parentEmitter && particle->parentEmitter->makeParticleLocal(particle)) &&
            !makeParticleLocal(particle) && _parentParticleSystem) {
            _parentParticleSystem->makeParticleLocal(particle);
        }
    }
    if (_parentParticleSystem && _parentParticleSystem->isKeepLocal() && !_keepLocal && _psRender &&
        !_psRender->handlesSystemRotation()) {
        _parentParticleSystem->applyRotationOffset(particle->position);
    }
    if (!emittedThisFrame) {
        if (_maxVelocitySet && particle->calculateVelocity() > _maxVelocity) {
            const float length = particle->direction.length();
            if (length > 0.0f) particle->direction *= _maxVelocity / length;
        }
        particle->position += multiply(particle->direction, scale) * (_particleSystemScaleVelocity * timeElapsed);
    }
}

void PSParticleSystem3D::handleParticleExpiry(PSParticle3D* particle, float elapsedTime) {
    if (particle->entity) {
        if (particle->particleType == PSParticle3D::PT_TECHNIQUE) {
            static_cast<PSParticleSystem3D*>(particle->entity)->unPrepared();
        } else if (particle->particleType == PSParticle3D::PT_EMITTER) {
            static_cast<PSEmitter*>(particle->entity)->endCarriedLife();
        }
    }
    for (PSBehaviour* behaviour : particle->behaviours) behaviour->initParticleForExpiration(particle, elapsedTime);
    for (std::size_t l = 0; l < _listeners.size();) {
        PSListener* listener = _listeners[l];
        listener->particleExpired(this, particle);
        if (l < _listeners.size() && _listeners[l] == listener) ++l;  // else it unhooked itself
    }
}

void PSParticleSystem3D::postUpdator(float elapsedTime) {
    for (PSEmitter* emitter : _emitters) {
        if (emitter->isEnabled()) emitter->postUpdateEmitter(elapsedTime);
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) scripted(affector)->postUpdateAffector(elapsedTime);
    }
    for (PSObserver* observer : _observers) {
        if (observer->isEnabled()) observer->postUpdateObserver(elapsedTime);
    }
    for (auto& entry : _emittedEmitterPool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* emitter = static_cast<PSEmitter*>(scripted(particle)->entity)) {
                emitter->postUpdateEmitter(elapsedTime);
            }
        }
    }
    for (auto& entry : _emittedTechniquePool) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            if (auto* technique = static_cast<PSParticleSystem3D*>(scripted(particle)->entity)) {
                technique->postUpdator(elapsedTime);
            }
        }
    }
}

}  // namespace tessel

/*
 * Runs the generic system's life cycle. Start and stop switch the update schedule and tell the
 * renderer, while pause and resume only flip the state. update walks the pool and hands each live
 * particle to the emitter, then to every affector in order. The system holds one reference each on
 * the emitter, the affectors and the renderer, and drops them in its destructor.
 */
#include "tessel/particle3d/runtime/particle_system_3d.h"

#include <algorithm>

namespace tessel {

void Particle3DEmitter::updateEmitter(Particle3D* /*particle*/, float /*deltaTime*/) {}
void Particle3DEmitter::emit(int /*count*/) {}
void Particle3DAffector::updateAffector(Particle3D* /*particle*/, float /*deltaTime*/) {}

ParticleSystem3D::ParticleSystem3D() = default;

ParticleSystem3D::~ParticleSystem3D() {
    removeAllAffectors();
    safeReleaseNull(_emitter);
    releaseRender();
    // The particle objects belong to the derived systems.
    _particlePool.retireAll();
}

void ParticleSystem3D::releaseRender() {
    if (!_render) return;
    // Something else may hold the renderer longer (its user, or an
    // autorelease pool holding one made this frame): when it goes, it must
    // not reach back to us.
    _render->setParticleSystem(nullptr);
    safeReleaseNull(_render);
}

void ParticleSystem3D::setRender(Particle3DRender* render) {
    if (_render == render) return;
    releaseRender();
    _render = render;
    if (_render) {
        _render->setParticleSystem(this);
        _render->retain();
    }
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // Null and already-added affectors are ignored, so each affector is retained once here and
    // released once in removeAllAffectors.
    if (!affector || std::find(_affectors.begin(), _affectors.end(), affector) != _affectors.end()) return;
    affector->setParticleSystem(this);
    affector->retain();
    _affectors.push_back(affector);
}

void ParticleSystem3D::removeAllAffectors() {
    std::vector<Particle3DAffector*> leaving;
    // Swapping first empties the member before any release runs, so while releases run, _affectors
    // no longer lists the affectors being released.
    leaving.swap(_affectors);
    for (Particle3DAffector* affector : leaving) affector->release();
}

void ParticleSystem3D::startParticleSystem() {
    if (_state == State::RUNNING) return;
    if (_render) _render->notifyStart();
    scheduleUpdate();
    _state = State::RUNNING;
}

void ParticleSystem3D::stopParticleSystem() {
    if (_state == State::STOP) return;
    if (_render) _render->notifyStop();
    unscheduleUpdate();
    _state = State::STOP;
}

void ParticleSystem3D::pauseParticleSystem() {
    if (_state == State::RUNNING) _state = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSE) _state = State::RUNNING;
}

void ParticleSystem3D::update(float delta) {
    if (_state != State::RUNNING) return;
    // The walk goes through the pool's own cursor, so an emitter or affector may retire the
    // current particle, and next then continues with the particle that followed it.
    for (Particle3D* particle = _particlePool.first(); particle; particle = _particlePool.next()) {
        if (_emitter) _emitter->updateEmitter(particle, delta);
        for (Particle3DAffector* affector : _affectors) affector->updateAffector(particle, delta);
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (getAliveParticleCount() > 0 && _render) _render->render(renderer, transform, this);
}

}  // namespace tessel

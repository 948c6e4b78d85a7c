#include <new>

#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {
PSSlaveBehaviour* slaveBehaviour(PSBehaviour* behaviour) {
    return behaviour->getBehaviourType() == "Slave" ? dynamic_cast<PSSlaveBehaviour*>(behaviour) : nullptr;
}
}  // namespace

PSSlaveEmitter* PSSlaveEmitter::create() {
    auto* emitter = new (std::nothrow) PSSlaveEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSSlaveEmitter::clone() {
    PSSlaveEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSSlaveEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* slave = static_cast<PSSlaveEmitter*>(emitter);
    slave->_masterTechniqueName = _masterTechniqueName;
    slave->_masterEmitterName = _masterEmitterName;
    slave->_masterEmitterNameSet = _masterEmitterNameSet;
}

void PSSlaveEmitter::setMasterEmitterName(const std::string& name) {
    _masterEmitterName = name;
    _masterEmitterNameSet = true;
}

void PSSlaveEmitter::notifyStart() {
    PSEmitter::notifyStart();
    setEnabled(false);
}

PSParticleSystem3D* PSSlaveEmitter::findMasterTechnique() const {
    PSParticleSystem3D* system = _technique ? _technique->getParentParticleSystem() : nullptr;
    if (!system) return nullptr;
    for (Node* child : system->getChildren()) {
        auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
        if (technique && technique->getName() == _masterTechniqueName) return technique;
    }
    return nullptr;
}

void PSSlaveEmitter::prepare() {
    PSEmitter::prepare();
    if (PSParticleSystem3D* master = findMasterTechnique()) master->addListener(this);
    setEnabled(false);
}

void PSSlaveEmitter::unPrepare() {
    PSEmitter::unPrepare();
    unhookFromAllTechniques();
}

// The technique unprepares enabled emitters only, and a slave is always
// disabled: it unhooks from its master whenever its technique stops as well.
void PSSlaveEmitter::notifyStop() {
    PSEmitter::notifyStop();
    unhookFromAllTechniques();
}

void PSSlaveEmitter::techniqueGone(PSParticleSystem3D* /*technique*/) {
    _masterParticle = nullptr;
    // The slave behaviours of this emitter's particles followed particles
    // that are gone with their technique.
    if (!_technique) return;
    auto forget = [this](const ParticlePool& pool) {
        for (Particle3D* base : pool.getActiveDataList()) {
            auto* particle = static_cast<PSParticle3D*>(base);
            if (particle->parentEmitter != this) continue;
            for (PSBehaviour* behaviour : particle->behaviours) {
                if (auto* slave = slaveBehaviour(behaviour)) slave->setMasterParticle(nullptr);
            }
        }
    };
    forget(_technique->getParticlePool());
    for (auto& entry : _technique->getEmittedEmitterPool()) forget(entry.second);
    for (auto& entry : _technique->getEmittedTechniquePool()) forget(entry.second);
}

void PSSlaveEmitter::particleEmitted(PSParticleSystem3D* /*technique*/, PSParticle3D* particle) {
    // A slave answers particles of other emitters only: answering another
    // slave's (or its own, when its technique is its master) would let two
    // slaves answer each other without end.
    if (!particle || dynamic_cast<PSSlaveEmitter*>(particle->parentEmitter) || !_technique) return;
    // Unprepared (an emitted technique's clone whose particle expired, which
    // unprepares enabled emitters only): leave the master until prepared again.
    if (!_technique->isPrepared()) {
        unhookFromAllTechniques();
        return;
    }
    if (_masterEmitterNameSet &&
        (!particle->parentEmitter || particle->parentEmitter->getName() != _masterEmitterName)) {
        return;
    }
    _masterPosition = particle->position;
    _masterDirection = particle->direction;
    _masterParticle = particle;
    setEnabled(true);
    _technique->forceEmission(this, 1);
    setEnabled(false);
    // Only the slaves just emitted know their master; this emitter keeps no particle.
    _masterParticle = nullptr;
}

void PSSlaveEmitter::particleExpired(PSParticleSystem3D* /*technique*/, PSParticle3D* /*particle*/) {}

void PSSlaveEmitter::initParticlePosition(PSParticle3D* particle) {
    particle->position = _masterPosition;
    particle->originalPosition = _masterPosition;
}

void PSSlaveEmitter::initParticleDirection(PSParticle3D* particle) {
    particle->direction = _masterDirection;
    particle->originalDirection = _masterDirection;
    particle->originalDirectionLength = _masterDirection.length();
    for (PSBehaviour* behaviour : particle->behaviours) {
        if (auto* slave = slaveBehaviour(behaviour)) slave->setMasterParticle(_masterParticle);
    }
}

}  // namespace tessel

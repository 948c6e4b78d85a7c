/*
 * Holds the behaviour every affector kind shares: binding to a system, skipping particles from
 * excluded emitters before calling the kind's affectParticle, finding a world position from the
 * owning technique, and copying attributes. processParticle runs firstParticleUpdate before the
 * exclusion check, so it fires even when the first particle's emitter is excluded.
 */
#include "tessel/particle3d/runtime/affectors/ps_affector.h"

#include <algorithm>

#include "tessel/particle3d/runtime/emitters/ps_emitter.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

void PSAffector::setParticleSystem(ParticleSystem3D* system) {
    _particleSystem = system;
    // _technique is null when system is not a PSParticleSystem3D, and getDerivedPosition then
    // returns the local position unchanged.
    _technique = dynamic_cast<PSParticleSystem3D*>(system);
}

void PSAffector::processParticle(PSParticle3D* particle, float deltaTime, bool firstParticle) {
    if (firstParticle) firstParticleUpdate(particle, deltaTime);
    if (!_excludedEmitters.empty() && particle && particle->parentEmitter) {
        const std::string& emitterName = particle->parentEmitter->getName();
        if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) != _excludedEmitters.end()) {
            return;
        }
    }
    affectParticle(particle, deltaTime);
}

const Vec3& PSAffector::getDerivedPosition() {
    if (_technique) {
        Mat4 rotation;
        Mat4::createRotation(_technique->getDerivedOrientation(), &rotation);
        // The position is scaled per axis, rotated by the technique's orientation and then offset
        // by its position. Example: position (1,2,0), scale (2,2,2), no rotation and a technique
        // at (10,0,0) give (12,4,0).
        Vec3 local(_position.x * _affectorScale.x, _position.y * _affectorScale.y, _position.z * _affectorScale.z);
        rotation.transformVector(local, &local);
        _derivedPosition = _technique->getDerivedPosition() + local;
    } else {
        _derivedPosition = _position;
    }
    return _derivedPosition;
}

float PSAffector::calculateAffectSpecialisationFactor(const PSParticle3D* particle) const {
    if (!particle) return 1.0f;
    // Example: timeFraction 0.25 gives 0.75 for AFSP_TTL_DECREASE and 0.25 for AFSP_TTL_INCREASE,
    // and any other setting gives 1.
    if (_affectSpecialisation == AFSP_TTL_DECREASE) return 1.0f - particle->timeFraction;
    if (_affectSpecialisation == AFSP_TTL_INCREASE) return particle->timeFraction;
    return 1.0f;
}

void PSAffector::addEmitterToExclude(const std::string& emitterName) {
    // Adding a name that is already listed leaves the list unchanged, so each name appears once.
    if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) == _excludedEmitters.end()) {
        _excludedEmitters.push_back(emitterName);
    }
}

void PSAffector::copyAttributesTo(PSAffector* affector) {
    affector->_name = _name;
    affector->_affectorType = _affectorType;
    affector->_position = _position;
    affector->_isEnabled = _isEnabled;
    affector->setParticleSystem(_particleSystem);
    affector->_affectorScale = _affectorScale;
    affector->_affectSpecialisation = _affectSpecialisation;
    // The guard leaves the exclusion list untouched when an affector copies its attributes to
    // itself.
    if (affector != this) affector->_excludedEmitters = _excludedEmitters;
}

}  // namespace tessel

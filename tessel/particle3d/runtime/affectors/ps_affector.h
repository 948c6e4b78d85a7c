#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/math/vec3.h"
#include "tessel/particle3d/runtime/particle_system_3d.h"

namespace tessel {

class PSParticle3D;
class PSParticleSystem3D;

// The base of every affector of a technique: type and name, a place
// relative to the technique, a scale, a mass, a weighting over a particle's
// life, emitters whose particles are exempt, and the hooks the technique
// calls at fixed moments.
class PSAffector : public Particle3DAffector {
public:
    enum AffectSpecialisation : uint32_t {
        AFSP_DEFAULT = 0,
        AFSP_TTL_INCREASE = 1,
        AFSP_TTL_DECREASE = 2,
    };

    ~PSAffector() override = default;

    void setParticleSystem(ParticleSystem3D* system) override;

    virtual void notifyStart() {}
    virtual void notifyStop() {}
    virtual void notifyPause() {}
    virtual void notifyResume() {}
    virtual void notifyRescaled(const Vec3& scale) { _affectorScale = scale; }
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void preUpdateAffector(float /*deltaTime*/) {}
    virtual void affectParticle(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void postUpdateAffector(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void initParticleForEmission(PSParticle3D* /*particle*/) {}
    virtual void copyAttributesTo(PSAffector* affector);

    // The per-particle entry the technique calls.
    void processParticle(PSParticle3D* particle, float deltaTime, bool firstParticle);
    // The world position, also kept in the derived-position cache.
    const Vec3& getDerivedPosition();
    float calculateAffectSpecialisationFactor(const PSParticle3D* particle) const;
    // Appends the name unless an equal one is listed.
    void addEmitterToExclude(const std::string& emitterName);
    const std::vector<std::string>& getEmittersToExclude() const { return _excludedEmitters; }

    PSParticleSystem3D* getTechnique() const { return _technique; }
    void setMass(float mass) { _mass = mass; }
    float getMass() const { return _mass; }
    void setPosition(const Vec3& position) { _position = position; }
    const Vec3& getPosition() const { return _position; }
    const Vec3& getAffectorScale() const { return _affectorScale; }
    void setAffectSpecialisation(uint32_t specialisation) { _affectSpecialisation = specialisation; }
    uint32_t getAffectSpecialisation() const { return _affectSpecialisation; }
    void setAffectorType(const std::string& type) { _affectorType = type; }
    const std::string& getAffectorType() const { return _affectorType; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }

protected:
    PSAffector() = default;

    PSParticleSystem3D* _technique = nullptr;
    Vec3 _position;
    Vec3 _affectorScale{1.0f, 1.0f, 1.0f};
    Vec3 _derivedPosition;
    uint32_t _affectSpecialisation = AFSP_DEFAULT;
    std::string _affectorType;
    std::vector<std::string> _excludedEmitters;
    std::string _name;
    float _mass = 1.0f;
};

}  // namespace tessel

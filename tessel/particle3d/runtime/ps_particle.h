#pragma once

#include <cstdint>
#include <vector>

#include "tessel/particle3d/runtime/particle_3d.h"

namespace tessel {

class PSBehaviour;
class PSEmitter;
class PSParticleSystem3D;
class Ref;

// A particle of a scripted technique: a visual particle, or the carrier of
// an emitted technique or emitter (its entity), with its own copies of the
// technique's behaviours.
class PSParticle3D : public Particle3D {
public:
    enum ParticleType : uint32_t {
        PT_VISUAL = 0,
        PT_TECHNIQUE = 1,
        PT_EMITTER = 2,
        PT_AFFECTOR = 3,
        PT_SYSTEM = 4,
    };
    enum EventFlags : uint32_t {
        PEF_EXPIRED = 1u << 0,
        PEF_EMITTED = 1u << 1,
        PEF_COLLIDED = 1u << 2,
    };

    PSParticle3D() = default;
    ~PSParticle3D() override;

    // Time fraction, then every behaviour.
    void process(float timeElapsed);
    float calculateVelocity() const;
    // A zero argument keeps that side; the radius follows the largest side.
    void setOwnDimensions(float newWidth, float newHeight, float newDepth);
    void calculateBoundingSphereRadius();
    // Appends a retained clone of each template.
    void copyBehaviours(const std::vector<PSBehaviour*>& templates);
    // Begins a new life of a pooled particle: every value that belongs to a
    // life goes back to a new particle's, and the generation moves on. The
    // pooled object keeps its type, carried entity, behaviours and renderer
    // data. A field added here belongs to a life unless this says otherwise.
    void startAsNew();
    // Copies what this life is (every value startAsNew resets, the type, the
    // carried entity and the generation) into `target`; not the behaviours
    // nor the named values.
    void copyLifeTo(PSParticle3D& target) const;

    // The cloned technique or emitter this particle carries; retained by the
    // technique that owns the pool.
    Ref* entity = nullptr;
    PSEmitter* parentEmitter = nullptr;
    // The life of a carried parent emitter in which it emitted this particle.
    uint32_t emitterLife = 0;
    void* visualData = nullptr;
    uint32_t particleType = PT_VISUAL;
    Vec3 originalPosition;
    Vec3 latestPosition;
    Vec3 direction;
    Vec3 originalDirection;
    float originalDirectionLength = 0.0f;
    float originalVelocity = 0.0f;
    float originalScaledDirectionLength = 0.0f;
    Vec3 rotationAxis{0.0f, 0.0f, 1.0f};
    Vec4 originalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float zRotationSpeed = 0.0f;
    Quaternion originalOrientation;
    float rotationSpeed = 0.0f;
    float radius = 0.87f;
    std::vector<PSBehaviour*> behaviours;
    bool ownDimensions = false;
    uint32_t eventFlags = 0;
    bool frozen = false;
    float timeToLive = 10.0f;
    float totalTimeToLive = 10.0f;
    float timeFraction = 0.0f;
    float mass = 1.0f;
    float textureAnimationTimeStep = 0.1f;
    float textureAnimationTimeStepCount = 0.0f;
    uint16_t textureCoordsCurrent = 0;
    bool textureAnimationDirectionUp = true;
    float zRotation = 0.0f;
    // Counts the lives of the pooled object: whoever keeps a particle beyond
    // the moment keeps its generation too, and so tells its life from a later one.
    uint32_t generation = 0;
    // The walk of its technique during which it was emitted (see the
    // technique's walk count); emitted between walks, it holds the last.
    uint32_t emittedInWalk = 0;
};

// Hears of the particles a technique emits and retires. A technique does
// not own its listeners; each end unhooks from the other when it goes, so a
// technique never calls a destroyed listener and a listener never keeps a
// destroyed technique.
class PSListener {
public:
    PSListener() = default;
    virtual ~PSListener();
    PSListener(const PSListener&) = delete;
    PSListener& operator=(const PSListener&) = delete;

    virtual void particleEmitted(PSParticleSystem3D* technique, PSParticle3D* particle) = 0;
    virtual void particleExpired(PSParticleSystem3D* technique, PSParticle3D* particle) = 0;

    // Removes this listener from every technique it is registered with.
    void unhookFromAllTechniques();
    const std::vector<PSParticleSystem3D*>& getRegisteredTechniques() const { return _techniques; }

protected:
    // Told when a technique this listener is registered with is destroyed
    // (it is no longer registered by then).
    virtual void techniqueGone(PSParticleSystem3D* /*technique*/) {}

private:
    friend class PSParticleSystem3D;
    std::vector<PSParticleSystem3D*> _techniques;
};

}  // namespace tessel

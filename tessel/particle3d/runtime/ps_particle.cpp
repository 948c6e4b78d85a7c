/*
 * Keeps the per-life state of a pooled scripted particle and lets a listener leave its techniques.
 * A particle holds retained clones of behaviour templates, which copyBehaviours appends and the
 * destructor releases. process sets the time fraction first and then hands the particle to each
 * behaviour in turn, so every behaviour sees this frame's fraction. startAsNew resets the values
 * of a life from one default-built particle, while copyLifeTo moves a whole life into another
 * particle. A listener leaves each technique through that technique's removeListener, which also
 * edits the listener's own list.
 */
#include "tessel/particle3d/runtime/ps_particle.h"

#include <algorithm>

#include "tessel/particle3d/runtime/ps_behaviour.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

// Balances the retain in copyBehaviours: each clone held here is released once.
PSParticle3D::~PSParticle3D() {
    for (PSBehaviour* behaviour : behaviours) behaviour->release();
}

// Example: a total of 10 with 4 left gives (10 - 4) / 10 = 0.6.
void PSParticle3D::process(float timeElapsed) {
    // A particle given no life at all has spent all of it.
    timeFraction = totalTimeToLive != 0.0f ? (totalTimeToLive - timeToLive) / totalTimeToLive : 1.0f;
    for (PSBehaviour* behaviour : behaviours) behaviour->updateBehaviour(this, timeElapsed);
}

// Scales the starting speed by how far the direction's length has moved from its scaled starting
// length. Example: a speed of 2, a direction length of 6 and a scaled length of 3 give 2 * 6 / 3 =
// 4. With no scaled length, the raw length is the factor.
float PSParticle3D::calculateVelocity() const {
    if (originalScaledDirectionLength != 0.0f) {
        return originalVelocity * (direction.length() / originalScaledDirectionLength);
    }
    return originalVelocity * direction.length();
}

void PSParticle3D::setOwnDimensions(float newWidth, float newHeight, float newDepth) {
    // The flag is set even when all three arguments are zero and no side changes.
    ownDimensions = true;
    if (newWidth != 0.0f) width = newWidth;
    if (newHeight != 0.0f) height = newHeight;
    if (newDepth != 0.0f) depth = newDepth;
    calculateBoundingSphereRadius();
}

void PSParticle3D::calculateBoundingSphereRadius() {
    // Example: width 2, height 4, depth 1 give a radius of 0.5 * 4 = 2.
    radius = 0.5f * std::max(depth, std::max(width, height));
}

void PSParticle3D::copyBehaviours(const std::vector<PSBehaviour*>& templates) {
    // Appends to any behaviours already held; nothing is cleared first.
    behaviours.reserve(behaviours.size() + templates.size());
    for (PSBehaviour* behaviourTemplate : templates) {
        PSBehaviour* copy = behaviourTemplate->clone();
        // A template that yields no clone is skipped, so a particle may hold fewer behaviours than
        // there are templates.
        if (!copy) continue;
        copy->retain();
        behaviours.push_back(copy);
    }
}

void PSParticle3D::startAsNew() {
    // Built on the first call and reused. Values are copied field by field, not by assigning the
    // whole object, so behaviours, entity, renderer data, type and emittedInWalk stay untouched.
    static const PSParticle3D fresh;
    position = fresh.position;
    orientation = fresh.orientation;
    color = fresh.color;
    uvLowerLeft = fresh.uvLowerLeft;
    uvUpperRight = fresh.uvUpperRight;
    width = fresh.width;
    height = fresh.height;
    depth = fresh.depth;
    // Named values are emptied rather than copied, because the default particle holds none.
    namedValues.clear();
    parentEmitter = fresh.parentEmitter;
    emitterLife = fresh.emitterLife;
    originalPosition = fresh.originalPosition;
    latestPosition = fresh.latestPosition;
    direction = fresh.direction;
    originalDirection = fresh.originalDirection;
    originalDirectionLength = fresh.originalDirectionLength;
    originalVelocity = fresh.originalVelocity;
    originalScaledDirectionLength = fresh.originalScaledDirectionLength;
    rotationAxis = fresh.rotationAxis;
    originalColor = fresh.originalColor;
    zRotationSpeed = fresh.zRotationSpeed;
    originalOrientation = fresh.originalOrientation;
    rotationSpeed = fresh.rotationSpeed;
    radius = fresh.radius;
    ownDimensions = fresh.ownDimensions;
    eventFlags = fresh.eventFlags;
    frozen = fresh.frozen;
    timeToLive = fresh.timeToLive;
    totalTimeToLive = fresh.totalTimeToLive;
    timeFraction = fresh.timeFraction;
    mass = fresh.mass;
    textureAnimationTimeStep = fresh.textureAnimationTimeStep;
    textureAnimationTimeStepCount = fresh.textureAnimationTimeStepCount;
    textureCoordsCurrent = fresh.textureCoordsCurrent;
    textureAnimationDirectionUp = fresh.textureAnimationDirectionUp;
    zRotation = fresh.zRotation;
    // Anyone who stored the old generation now sees a mismatch and knows the life has changed.
    ++generation;
}

void PSParticle3D::copyLifeTo(PSParticle3D& target) const {
    // The entity and renderer data pointers are copied as they are, with no retain here.
    target.position = position;
    target.orientation = orientation;
    target.color = color;
    target.uvLowerLeft = uvLowerLeft;
    target.uvUpperRight = uvUpperRight;
    target.width = width;
    target.height = height;
    target.depth = depth;
    target.entity = entity;
    target.parentEmitter = parentEmitter;
    target.emitterLife = emitterLife;
    target.visualData = visualData;
    target.particleType = particleType;
    target.originalPosition = originalPosition;
    target.latestPosition = latestPosition;
    target.direction = direction;
    target.originalDirection = originalDirection;
    target.originalDirectionLength = originalDirectionLength;
    target.originalVelocity = originalVelocity;
    target.originalScaledDirectionLength = originalScaledDirectionLength;
    target.rotationAxis = rotationAxis;
    target.originalColor = originalColor;
    target.zRotationSpeed = zRotationSpeed;
    target.originalOrientation = originalOrientation;
    target.rotationSpeed = rotationSpeed;
    target.radius = radius;
    target.ownDimensions = ownDimensions;
    target.eventFlags = eventFlags;
    target.frozen = frozen;
    target.timeToLive = timeToLive;
    target.totalTimeToLive = totalTimeToLive;
    target.timeFraction = timeFraction;
    target.mass = mass;
    target.textureAnimationTimeStep = textureAnimationTimeStep;
    target.textureAnimationTimeStepCount = textureAnimationTimeStepCount;
    target.textureCoordsCurrent = textureCoordsCurrent;
    target.textureAnimationDirectionUp = textureAnimationDirectionUp;
    target.zRotation = zRotation;
    target.generation = generation;
    target.emittedInWalk = emittedInWalk;
}

// Listener and technique each unhook from the other, so no technique keeps a pointer to this
// listener.
PSListener::~PSListener() { unhookFromAllTechniques(); }

void PSListener::unhookFromAllTechniques() {
    // removeListener edits _techniques; walk a copy.
    std::vector<PSParticleSystem3D*> techniques(_techniques);
    for (PSParticleSystem3D* technique : techniques) technique->removeListener(this);
    // Also drops any entry whose technique did not list this listener, which removeListener would
    // have left in place.
    _techniques.clear();
}

}  // namespace tessel

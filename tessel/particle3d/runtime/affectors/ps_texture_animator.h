#pragma once

#include <cstdint>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Steps each particle through the texture-atlas cells start..end (both
// inclusive): looping, up and down, or at random; at most one step per
// particle per frame. Without a shared step each particle's step is its
// life divided by the cells of one round.
class PSTextureAnimator : public PSAffector {
public:
    enum TextureAnimationType : int32_t {
        TAT_LOOP = 0,
        TAT_UP_DOWN = 1,
        TAT_RANDOM = 2,
    };

    static PSTextureAnimator* create();

    void initParticleForEmission(PSParticle3D* particle) override;
    void preUpdateAffector(float deltaTime) override;
    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // One step for every particle.
    void setAnimationTimeStep(float timeStep);
    float getAnimationTimeStep() const { return _animationTimeStep; }
    bool isAnimationTimeStepSet() const { return _animationTimeStepSet; }
    void setTextureAnimationType(int32_t type) { _textureAnimationType = type; }
    int32_t getTextureAnimationType() const { return _textureAnimationType; }
    void setTextureCoordsStart(uint16_t start) { _textureCoordsStart = start; }
    uint16_t getTextureCoordsStart() const { return _textureCoordsStart; }
    void setTextureCoordsEnd(uint16_t end) { _textureCoordsEnd = end; }
    uint16_t getTextureCoordsEnd() const { return _textureCoordsEnd; }
    void setStartRandom(bool startRandom) { _startRandom = startRandom; }
    bool isStartRandom() const { return _startRandom; }

protected:
    PSTextureAnimator() = default;

    uint16_t randomCell() const;
    void determineNextTextureCoords(PSParticle3D* particle) const;

    float _animationTimeStep = 0.0f;
    float _animationTimeStepCount = 0.0f;
    bool _startRandom = true;
    bool _animationTimeStepSet = false;
    bool _nextFrame = false;
    int32_t _textureAnimationType = TAT_LOOP;
    uint16_t _textureCoordsStart = 0;
    uint16_t _textureCoordsEnd = 0;
};

}  // namespace tessel

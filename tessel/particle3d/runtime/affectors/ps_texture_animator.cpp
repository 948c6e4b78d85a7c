/*
 * Steps each particle through texture cells from _textureCoordsStart to _textureCoordsEnd by
 * looping, bouncing up and down, or random picks. Timing comes either from one shared step,
 * counted in preUpdateAffector and turned into a per-frame flag, or, when no step was set, from a
 * per-particle step fixed at emission from the particle's life. affectParticle calls
 * determineNextTextureCoords whenever the clock in use passes its step.
 */
#include "tessel/particle3d/runtime/affectors/ps_texture_animator.h"

#include <algorithm>
#include <new>

#include "tessel/core/string_utils.h"
#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSTextureAnimator* PSTextureAnimator::create() {
    auto* affector = new (std::nothrow) PSTextureAnimator();
    if (affector) affector->autorelease();
    return affector;
}

void PSTextureAnimator::setAnimationTimeStep(float timeStep) {
    _animationTimeStep = timeStep;
    // From now on all particles share one clock instead of their own life-based steps.
    _animationTimeStepSet = true;
}

uint16_t PSTextureAnimator::randomCell() const {
    const float u = static_cast<float>(static_cast<uint32_t>(getRandomEngine()())) * (1.0f / 4294967296.0f);
    const float start = static_cast<float>(_textureCoordsStart);
    // Truncation gives each cell an equal share, e.g. start 2 and end 5 span 2 to 5.999, so 2, 3,
    // 4 or 5.
    const float cell = start + (static_cast<float>(_textureCoordsEnd) + 0.999f - start) * u;
    // Through a signed integer: with the end below the start the cell may be
    // negative, and converting a negative float straight to unsigned is undefined.
    return static_cast<uint16_t>(static_cast<int32_t>(cell));
}

void PSTextureAnimator::initParticleForEmission(PSParticle3D* particle) {
    if (!particle) return;
    particle->textureCoordsCurrent = _startRandom ? randomCell() : _textureCoordsStart;
    if (_animationTimeStepSet) return;
    const int32_t span = static_cast<int32_t>(_textureCoordsEnd) - static_cast<int32_t>(_textureCoordsStart);
    int32_t cells = 0;
    if (_textureAnimationType == TAT_LOOP) {
        // Loop shows every cell once per life, e.g. start 0, end 3, life 2 give 4 cells of 0.5.
        cells = span + 1;
    } else if (_textureAnimationType == TAT_UP_DOWN) {
        // Up and down climbs and comes back, e.g. start 0 and end 3 give 7 steps.
        cells = 2 * span + 1;
    } else if (_textureAnimationType == TAT_RANDOM) {
        // Random changes cell once over the whole life.
        cells = 1;
    } else {
        // Other types get no per-particle step.
        return;
    }
    // An end below the start gives no cells to share the life between.
    cells = std::max(cells, 1);
    particle->textureAnimationTimeStep = particle->timeToLive / static_cast<float>(cells);
}

void PSTextureAnimator::preUpdateAffector(float deltaTime) {
    if (!_animationTimeStepSet) return;
    // Cleared each frame so a cell changes at most once per passed step.
    _nextFrame = false;
    _animationTimeStepCount += deltaTime;
    if (_animationTimeStepCount > _animationTimeStep) {
        // The remainder carries over so the shared rate does not drift.
        _animationTimeStepCount -= _animationTimeStep;
        _nextFrame = true;
    }
}

void PSTextureAnimator::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle) return;
    if (_animationTimeStepSet) {
        if (_nextFrame) determineNextTextureCoords(particle);
        return;
    }
    particle->textureAnimationTimeStepCount += deltaTime;
    if (particle->textureAnimationTimeStepCount > particle->textureAnimationTimeStep) {
        particle->textureAnimationTimeStepCount -= particle->textureAnimationTimeStep;
        determineNextTextureCoords(particle);
    }
}

void PSTextureAnimator::determineNextTextureCoords(PSParticle3D* particle) const {
    uint16_t& cell = particle->textureCoordsCurrent;
    switch (_textureAnimationType) {
        case TAT_LOOP:
            // After the end cell the loop starts over at the start cell.
            cell = cell < _textureCoordsEnd ? static_cast<uint16_t>(cell + 1) : _textureCoordsStart;
            break;
        case TAT_UP_DOWN:
            if (particle->textureAnimationDirectionUp) {
                // At the top the cell turns and steps down within the same call, so the end cell
                // is shown once per bounce.
                if (cell >= _textureCoordsEnd) {
                    cell = static_cast<uint16_t>(cell - 1);
                    particle->textureAnimationDirectionUp = false;
                } else {
                    cell = static_cast<uint16_t>(cell + 1);
                }
            } else {
                // At the bottom it turns and steps up within the same call in the same way.
                if (cell <= _textureCoordsStart) {
                    cell = static_cast<uint16_t>(cell + 1);
                    particle->textureAnimationDirectionUp = true;
                } else {
                    cell = static_cast<uint16_t>(cell - 1);
                }
            }
            break;
        case TAT_RANDOM:
            cell = randomCell();
            break;
        default:
            break;
    }
}

void PSTextureAnimator::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* animator = static_cast<PSTextureAnimator*>(affector);
    // The shared counter, the frame flag and all per-particle state are not copied.
    animator->_animationTimeStep = _animationTimeStep;
    animator->_animationTimeStepSet = _animationTimeStepSet;
    animator->_textureAnimationType = _textureAnimationType;
    animator->_textureCoordsStart = _textureCoordsStart;
    animator->_textureCoordsEnd = _textureCoordsEnd;
    animator->_startRandom = _startRandom;
}

}  // namespace tessel

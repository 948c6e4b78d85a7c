/*
 * Runs the particle emitter's simulation. Initialisation sizes a fixed pool of particle records.
 * Each update adds particles at the emission rate while the system is active and its duration
 * lasts, then ages and moves every live record and passes it to the drawing hook. Live records
 * stay packed at the front of _particles: _particleCount marks where they end and
 * _allocatedParticles how many records are actually held. addParticle and setParticleCount keep
 * the count within both. initParticle draws each randomised value once and turns start and end
 * values into per-second deltas, so update only adds delta times dt.
 */
#include "tessel/content/particle_system.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessel/core/string_utils.h"
#include "tessel/math/mat4.h"
#include "tessel/renderer/texture2d.h"

namespace tessel {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() { safeRelease(_texture); }

float ParticleSystem::randomMinus1To1() {
    // 31 random bits, as the C library's rand() gives, spread over [-1, 1).
    const uint32_t bits = static_cast<uint32_t>(getRandomEngine()()) >> 1;
    return static_cast<float>(bits) * 4.656613e-10f * 2 - 1;
}

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // A count of zero is accepted and gives a system that never adds a particle, because isFull is
    // then true from the start.
    if (numberOfParticles < 0 || numberOfParticles > kMaxTotalParticles) return false;
    _totalParticles = numberOfParticles;
    try {
        // The new pool is built first and then swapped in, so _particles changes only once the
        // allocation has succeeded.
        std::vector<ParticleData>(static_cast<size_t>(numberOfParticles)).swap(_particles);
    } catch (const std::bad_alloc&) {
        // On failure the pool and both counts are zeroed together, so no later loop sees a count
        // larger than the records held.
        std::vector<ParticleData>().swap(_particles);
        _totalParticles = _allocatedParticles = 0;
        return false;
    }
    // Set only after the pool exists, because addParticle and setParticleCount bound the live
    // count by it, while _totalParticles can later be changed through setTotalParticles.
    _allocatedParticles = numberOfParticles;
    if (_batchNode) {
        // Under a batch node each record starts with its own slot number as atlas index, e.g.
        // record 3 draws into atlas slot 3.
        for (int i = 0; i < _totalParticles; ++i) _particles[static_cast<size_t>(i)].atlasIndex = static_cast<uint32_t>(i);
    }
    // Re-initialising also resets activity, blend, position type, mode and auto-remove, so any of
    // these set before this call are overwritten.
    _isActive = true;
    _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

bool ParticleSystem::addParticle() {
    // Records beyond the allocation never exist, whatever the count says.
    if (isFull() || _particleCount >= _allocatedParticles) return false;
    // The new record takes the first free slot just past the live ones, which keeps them packed.
    initParticle(&_particles[static_cast<size_t>(_particleCount)]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(ParticleData* particle) {
    ParticleData& p = *particle;
    p.timeToLive = _life + _lifeVar * randomMinus1To1();
    // The lifetime spread is clamped at zero, e.g. life 1 with variance 2 can draw -1, which
    // becomes 0.
    p.timeToLive = std::max(0.0f, p.timeToLive);

    p.pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    p.pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    ColorRGBAFloat start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    ColorRGBAFloat end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());
    p.color = start;
    // Each colour change is per second, so the colour reaches its end value as the life runs out,
    // e.g. alpha 1 to 0 over 2 s gives -0.5 per second.
    p.deltaColor.r = (end.r - start.r) / p.timeToLive;
    p.deltaColor.g = (end.g - start.g) / p.timeToLive;
    p.deltaColor.b = (end.b - start.b) / p.timeToLive;
    p.deltaColor.a = (end.a - start.a) / p.timeToLive;

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p.size = startSize;
    // With the sentinel end size the size stays constant and no end-size draw is made, so the
    // number of random draws per particle differs between the two cases.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / p.timeToLive;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / p.timeToLive;

    // The birth point is recorded so that update can shift the particle by how far the emitter has
    // moved since then: the world position in FREE mode, the node position in RELATIVE mode.
    if (_positionType == PositionType::FREE) {
        p.startPos = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        p.startPos = _position;
    }

    // The emission angle is drawn in both modes and converted from degrees to radians.
    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;
    if (_emitterMode == Mode::GRAVITY) {
        const float s = _speed + _speedVar * randomMinus1To1();
        // Velocity is the speed along the angle, e.g. angle 90 and speed 10 give about (0, 10).
        p.dir = Vec2(std::cos(a) * s, std::sin(a) * s);
        p.radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Facing the velocity takes the negated angle, e.g. direction (0, 10) gives a rotation of
        // -90 degrees.
        if (_rotationIsDir) p.rotation = -std::atan2(p.dir.y, p.dir.x) * kRadiansToDegrees;
    } else {
        const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        // The sentinel is tested on the base end radius, not the drawn one, and the end draw is
        // made either way.
        p.deltaRadius =
            _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / p.timeToLive;
        p.angle = a;
        // Kept in radians per second, matching p.angle, which update advances by it.
        p.degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

void ParticleSystem::setParticleCount(int count) {
    // The limit is the smaller of the allocation and the vector size, e.g. 500 with 150 records
    // gives 150, and -3 gives 0.
    _particleCount = std::clamp(count, 0, std::min(_allocatedParticles, static_cast<int>(_particles.size())));
}

void ParticleSystem::stopSystem() {
    _isActive = false;
    // Elapsed is set to the duration and the counter is cleared, so a later start emits no
    // backlog; live particles keep running out.
    _elapsed = _duration;
    _emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    // The live count is kept but every lifetime is zeroed, so the next update's aging pass retires
    // each of these records.
    for (int i = 0; i < _particleCount; ++i) _particles[static_cast<size_t>(i)].timeToLive = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // After the actions' update, so a moved emitter is seen in the same frame.
    scheduleUpdateAtPriority(1);
}

void ParticleSystem::onExit() {
    // Unscheduled before Node::onExit, the reverse of the order in onEnter.
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::removeOnFinish() {
    unscheduleUpdate();
    // Without a parent the system only stops updating.
    if (_parent) _parent->removeChild(this, true);
}

void ParticleSystem::update(float dt) {
    if (isEmitting()) {
        // Seconds between births; isEmitting has already ruled out a zero rate.
        const float rate = 1.0f / _emissionRate;
        // Time accrues only while there is room, so a full system does not bank a burst to release
        // when particles die.
        if (_particleCount < _totalParticles) _emitCounter += dt;
        // One particle per whole interval accrued, e.g. 10 per second and dt 0.25 from counter 0
        // adds two (0.25, then 0.15, both above 0.1), leaving 0.05.
        while (_particleCount < _totalParticles && _emitCounter > rate) {
            // A refusal from addParticle ends the loop instead of spinning.
            if (!addParticle()) break;
            _emitCounter -= rate;
        }
        _elapsed += dt;
        // Finite durations stop the system once elapsed passes them; DURATION_INFINITY never does.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }
    // Stopped while no particle was alive (in a gap of a slow loop): no
    // death is left to end it.
    if (_particleCount == 0 && _isAutoRemoveOnFinish && !_isActive) {
        removeOnFinish();
        return;
    }

    // Walks the live records and, once the pass ends, equals the number of records kept for
    // drawing.
    _particleIdx = 0;
    Vec2 currentPosition;
    if (_positionType == PositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        currentPosition = _position;
    }
    // Computed once per frame, outside the loop.
    const Mat4 worldToNode = getWorldToNodeTransform();

    while (_particleIdx < _particleCount) {
        ParticleData& p = _particles[static_cast<size_t>(_particleIdx)];
        p.timeToLive -= dt;
        if (p.timeToLive > 0) {
            if (_emitterMode == Mode::GRAVITY) {
                // A particle exactly at the origin gets no radial or tangential push, which avoids
                // normalising a zero vector.
                const Vec2 normal = (p.pos.x == 0 && p.pos.y == 0) ? Vec2::ZERO : p.pos.getNormalized();
                const Vec2 radial = normal * p.radialAccel;
                const Vec2 tangential = Vec2(-normal.y, normal.x) * p.tangentialAccel;
                p.dir += (_gravity + radial + tangential) * dt;
                // Velocity is updated before position, and the step is scaled by _yCoordFlipped.
                p.pos += p.dir * dt * static_cast<float>(_yCoordFlipped);
            } else {
                p.angle += p.degreesPerSecond * dt;
                p.radius += p.deltaRadius * dt;
                // Places the particle on its circle around the emitter, e.g. angle 0 and radius 50
                // give (-50, 0).
                p.pos.x = -std::cos(p.angle) * p.radius;
                p.pos.y = -std::sin(p.angle) * p.radius * static_cast<float>(_yCoordFlipped);
            }
            p.color.r += p.deltaColor.r * dt;
            p.color.g += p.deltaColor.g * dt;
            p.color.b += p.deltaColor.b * dt;
            p.color.a += p.deltaColor.a * dt;
            // The size never drops below zero during the life.
            p.size = std::max(0.0f, p.size + p.deltaSize * dt);
            p.rotation += p.deltaRotation * dt;

            Vec2 newPosition;
            if (_positionType == PositionType::FREE) {
                Vec3 p1;
                Vec3 p2;
                worldToNode.transformVector(currentPosition.x, currentPosition.y, 0, 1, &p1);
                worldToNode.transformVector(p.startPos.x, p.startPos.y, 0, 1, &p2);
                // Both emitter positions are mapped into node space, and the particle is moved
                // back by the emitter's movement since its birth, so it stays where it was emitted
                // in the world.
                newPosition = p.pos - Vec2(p1.x - p2.x, p1.y - p2.y);
            } else if (_positionType == PositionType::RELATIVE) {
                newPosition = p.pos - (currentPosition - p.startPos);
            } else {
                newPosition = p.pos;
            }
            // Under a batch node the system's own position is added.
            if (_batchNode) newPosition += _position;
            updateQuadWithParticle(&p, newPosition);
            ++_particleIdx;
        } else {
            // The last live record takes the dead one's place, so the live
            // records stay packed at the front.
            const uint32_t atlasIndex = p.atlasIndex;
            if (_particleIdx != _particleCount - 1) {
                p = _particles[static_cast<size_t>(_particleCount - 1)];
                // The two records swap atlas indices, so each record still holds a distinct slot
                // of the batch.
                if (_batchNode) _particles[static_cast<size_t>(_particleCount - 1)].atlasIndex = atlasIndex;
            }
            // _particleIdx is not advanced, so the record moved into this slot is aged in the same
            // pass.
            --_particleCount;
            // A system still emitting is only between particles (after a
            // reset, or in a gap of a slow loop): it stays.
            if (_particleCount == 0 && _isAutoRemoveOnFinish && !isEmitting()) {
                removeOnFinish();
                return;
            }
        }
    }
    // The flag set by the scale and rotation setters is cleared only after a full pass; an early
    // return through removeOnFinish leaves it set.
    _transformSystemDirty = false;
    // Batched systems skip the per-frame hook.
    if (_visible && !_batchNode) postStep();
}

// Runs update with dt 0, so lifetimes and motion stay as they are while drawn positions are
// recomputed.
void ParticleSystem::updateWithNoTime() { update(0.0f); }

// Empty here; a drawing subclass overrides it.
void ParticleSystem::updateQuadWithParticle(ParticleData* /*particle*/, const Vec2& /*newPosition*/) {}

void ParticleSystem::postStep() {}

void ParticleSystem::setTexture(Texture2D* texture) {
    // The same texture is a no-op, so the blend function is not recomputed.
    if (_texture == texture) return;
    setRetained(_texture, texture);
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc == blendFunc) return;
    _blendFunc = blendFunc;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    // Without a texture the blend function stays as it was set.
    if (!_texture) return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    // A premultiplied blend on a texture without premultiplied alpha falls back to straight alpha;
    // with premultiplied alpha, opacity is applied to RGB. Any other blend is left as it is, with
    // _opacityModifyRGB false.
    if (_blendFunc == BlendFunc::PREMULTIPLIED_ALPHA) {
        if (premultiplied) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::STRAIGHT_ALPHA;
        }
    }
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE_ALPHA; }

void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE_ALPHA;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::STRAIGHT_ALPHA;
    } else {
        _blendFunc = BlendFunc::PREMULTIPLIED_ALPHA;
    }
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    _batchNode = batchNode;
    if (batchNode) {
        // Bounded by both counts, because _totalParticles may exceed the records held after
        // setTotalParticles.
        for (int i = 0; i < _totalParticles && i < _allocatedParticles; ++i) {
            _particles[static_cast<size_t>(i)].atlasIndex = static_cast<uint32_t>(i);
        }
    }
}

void ParticleSystem::setScaleX(float scaleX) {
    // Marks the transform as changed; update clears the flag at the end of a full pass.
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setScale(float scale) {
    _transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setRotation(float rotation) {
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

}  // namespace tessel

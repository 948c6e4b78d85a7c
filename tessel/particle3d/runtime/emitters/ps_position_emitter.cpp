/*
 * Places particles at listed offsets, scaled by the emitter scale and added to its derived
 * position. It picks offsets at random or walks the list once in order, and notifyStart rewinds
 * the walk. In order mode the request count is capped by the positions left, so counting and
 * placement share the same index.
 */
#include <algorithm>
#include <new>

#include "tessel/particle3d/runtime/emitters/ps_emitter_kinds.h"
#include "tessel/particle3d/runtime/ps_vector_util.h"

namespace tessel {

PSPositionEmitter* PSPositionEmitter::create() {
    auto* emitter = new (std::nothrow) PSPositionEmitter();
    if (emitter) emitter->autorelease();
    return emitter;
}

PSEmitter* PSPositionEmitter::clone() {
    PSPositionEmitter* emitter = create();
    if (emitter) copyAttributesTo(emitter);
    return emitter;
}

void PSPositionEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* positions = static_cast<PSPositionEmitter*>(emitter);
    positions->_randomized = _randomized;
    positions->_positionList = _positionList;
}

void PSPositionEmitter::notifyStart() {
    PSEmitter::notifyStart();
    _index = 0;
}

uint32_t PSPositionEmitter::calculateRequestedParticles(float timeElapsed) {
    // An empty list requests nothing in either mode.
    if (_positionList.empty()) return 0;
    const uint32_t count = PSEmitter::calculateRequestedParticles(timeElapsed);
    if (_randomized) return count;
    if (_index >= _positionList.size()) return 0;
    // Example: 5 positions, index 3 and a base count of 4 give min(4, 2) = 2 particles.
    const auto left = static_cast<uint32_t>(_positionList.size() - _index);
    return static_cast<uint16_t>(std::min(count, left));
}

void PSPositionEmitter::initParticlePosition(PSParticle3D* particle) {
    if (_positionList.empty()) return;
    const std::size_t last = _positionList.size() - 1;
    std::size_t i;
    if (_randomized) {
        // Truncation maps the fraction onto 0..last; for example, 4 positions and 0.5 give index
        // 1.
        i = static_cast<std::size_t>(systemRandomFraction() * static_cast<float>(last));
    } else {
        // Emission forced past the end of the list repeats the last position.
        i = std::min<std::size_t>(_index, last);
        if (_index < _positionList.size()) ++_index;
    }
    const Vec3& local = _positionList[i];
    // Each coordinate is scaled separately before the offset is added.
    particle->position = getDerivedPosition() +
                         Vec3(local.x * _emitterScale.x, local.y * _emitterScale.y, local.z * _emitterScale.z);
    particle->originalPosition = particle->position;
}

}  // namespace tessel

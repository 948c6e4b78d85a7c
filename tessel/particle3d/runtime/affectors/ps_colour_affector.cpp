/*
 * Maps a particle's life fraction to a colour by linear interpolation between the two neighbouring
 * keys of a time-sorted map, then writes it either directly or multiplied into the particle's
 * original colour.
 */
#include "tessel/particle3d/runtime/affectors/ps_colour_affector.h"

#include <cmath>
#include <iterator>
#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"

namespace tessel {

PSColorAffector* PSColorAffector::create() {
    auto* affector = new (std::nothrow) PSColorAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSColorAffector::addColor(float time, const Vec4& color) {
    if (std::isnan(time)) return;
    // The map keeps keys sorted, which the lookup relies on; an equal time overwrites the earlier
    // colour.
    _colorMap[time] = color;
}

void PSColorAffector::affectParticle(PSParticle3D* particle, float /*deltaTime*/) {
    // With no keys the particle's colour is left as it is.
    if (!particle || _colorMap.empty()) return;
    const float t = particle->timeFraction;
    // The entry at or before t; before the first time it is the first
    // entry, so the first two are extrapolated.
    auto lower = _colorMap.upper_bound(t);
    if (lower == _colorMap.end()) {
        // Past the last key the last colour is held, since there is no successor to blend with.
        lower = std::prev(lower);
    } else if (lower != _colorMap.begin()) {
        --lower;
    }
    Vec4 color = lower->second;
    const auto upper = std::next(lower);
    if (upper != _colorMap.end()) {
        // E.g. keys 0 at (1,0,0,1) and 1 at (0,0,1,1) with t 0.25 give factor 0.25 and colour
        // (0.75,0,0.25,1); a t before the first key gives a negative factor.
        const float factor = (t - lower->first) / (upper->first - lower->first);
        const Vec4& a = lower->second;
        const Vec4& b = upper->second;
        color = Vec4(a.x + (b.x - a.x) * factor, a.y + (b.y - a.y) * factor, a.z + (b.z - a.z) * factor,
                     a.w + (b.w - a.w) * factor);
    }
    if (_colorOperation == CAO_MULTIPLY) {
        const Vec4& original = particle->originalColor;
        // Each channel scales the matching channel of originalColor, so a key of (1,1,1,1) keeps
        // it unchanged.
        particle->color = Vec4(color.x * original.x, color.y * original.y, color.z * original.z, color.w * original.w);
    } else {
        particle->color = color;
    }
}

void PSColorAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* colour = static_cast<PSColorAffector*>(affector);
    colour->_colorMap = _colorMap;
    colour->_colorOperation = _colorOperation;
}

}  // namespace tessel

/*
 * Resizes particles each frame by a rate sampled from dynamic attributes, either one shared xyz
 * rate or a separate rate per side. The rate is sampled at the particle's life fraction or at the
 * technique's elapsed time, multiplied by the frame time and the affector scale, and the new sizes
 * go to setOwnDimensions. Each attribute is owned through a unique_ptr, starts as a fixed 1 and is
 * used only once its setter marks the side as set.
 */
#include "tessel/particle3d/runtime/affectors/ps_scale_affector.h"

#include <new>

#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

namespace {

// Default rate for every side; if allocation fails the pointer is empty.
std::unique_ptr<PSDynamicAttribute> fixedOne() {
    std::unique_ptr<PSDynamicAttributeFixed> attribute(new (std::nothrow) PSDynamicAttributeFixed());
    if (attribute) attribute->setValue(1.0f);
    return attribute;
}

// Deep copy through clone, so two affectors never share an attribute; an empty pointer stays
// empty.
std::unique_ptr<PSDynamicAttribute> cloneOf(const std::unique_ptr<PSDynamicAttribute>& attribute) {
    return std::unique_ptr<PSDynamicAttribute>(attribute ? attribute->clone() : nullptr);
}

// A side that would not stay above zero is passed as 0, which keeps it.
float positiveOrZero(float value) { return value > 0.0f ? value : 0.0f; }

}  // namespace

PSScaleAffector::PSScaleAffector()
    : _scaleX(fixedOne()), _scaleY(fixedOne()), _scaleZ(fixedOne()), _scaleXYZ(fixedOne()) {}

PSScaleAffector* PSScaleAffector::create() {
    auto* affector = new (std::nothrow) PSScaleAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PSScaleAffector::setScaleXAttribute(PSDynamicAttribute* attribute) {
    // reset deletes the attribute held before.
    _scaleX.reset(attribute);
    _scaleXSet = true;
}

void PSScaleAffector::setScaleYAttribute(PSDynamicAttribute* attribute) {
    _scaleY.reset(attribute);
    _scaleYSet = true;
}

void PSScaleAffector::setScaleZAttribute(PSDynamicAttribute* attribute) {
    _scaleZ.reset(attribute);
    _scaleZSet = true;
}

void PSScaleAffector::setScaleXYZAttribute(PSDynamicAttribute* attribute) {
    _scaleXYZ.reset(attribute);
    _scaleXYZSet = true;
}

float PSScaleAffector::calculateScale(PSDynamicAttribute* attribute, const PSParticle3D* particle) const {
    if (_sinceStartSystem) {
        // Without a technique the sample is taken at time 0.
        const float elapsed = _technique ? _technique->getTimeElapsedSinceStart() : 0.0f;
        return PSDynamicAttributeSampler::sample(attribute, elapsed);
    }
    return PSDynamicAttributeSampler::sample(attribute, particle->timeFraction);
}

void PSScaleAffector::affectParticle(PSParticle3D* particle, float deltaTime) {
    if (!particle) return;
    // When the xyz rate is set the per-side rates are ignored, and only this path multiplies in
    // the specialisation factor.
    if (_scaleXYZSet) {
        const float step =
            calculateScale(_scaleXYZ.get(), particle) * deltaTime * calculateAffectSpecialisationFactor(particle);
        // E.g. width 2, rate 1, delta 0.5, factor and scale 1 give 2.5; width 0.2 with rate -1
        // gives -0.3, passed as 0.
        particle->setOwnDimensions(positiveOrZero(particle->width + step * _affectorScale.x),
                                   positiveOrZero(particle->height + step * _affectorScale.y),
                                   positiveOrZero(particle->depth + step * _affectorScale.z));
        return;
    }
    // A side with no rate of its own gets 0 here and so keeps its size.
    const float width =
        _scaleXSet ? particle->width + calculateScale(_scaleX.get(), particle) * deltaTime * _affectorScale.x : 0.0f;
    const float height =
        _scaleYSet ? particle->height + calculateScale(_scaleY.get(), particle) * deltaTime * _affectorScale.y : 0.0f;
    const float depth =
        _scaleZSet ? particle->depth + calculateScale(_scaleZ.get(), particle) * deltaTime * _affectorScale.z : 0.0f;
    particle->setOwnDimensions(positiveOrZero(width), positiveOrZero(height), positiveOrZero(depth));
}

void PSScaleAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* scale = static_cast<PSScaleAffector*>(affector);
    // Copying onto itself would only swap each attribute for a clone of itself.
    if (scale == this) return;
    scale->_scaleX = cloneOf(_scaleX);
    scale->_scaleY = cloneOf(_scaleY);
    scale->_scaleZ = cloneOf(_scaleZ);
    scale->_scaleXYZ = cloneOf(_scaleXYZ);
    scale->_scaleXSet = _scaleXSet;
    scale->_scaleYSet = _scaleYSet;
    scale->_scaleZSet = _scaleZSet;
    scale->_scaleXYZSet = _scaleXYZSet;
    scale->_sinceStartSystem = _sinceStartSystem;
}

}  // namespace tessel

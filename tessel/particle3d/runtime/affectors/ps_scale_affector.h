#pragma once

#include <memory>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

// Grows or shrinks particle width, height and depth, by size units per
// second, all three at once (xyz) or per side. A step that would take a
// side to zero or below leaves that side as it was.
class PSScaleAffector : public PSAffector {
public:
    static PSScaleAffector* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Each takes ownership, replaces the attribute and marks the side as set.
    void setScaleXAttribute(PSDynamicAttribute* attribute);
    void setScaleYAttribute(PSDynamicAttribute* attribute);
    void setScaleZAttribute(PSDynamicAttribute* attribute);
    void setScaleXYZAttribute(PSDynamicAttribute* attribute);
    PSDynamicAttribute* getScaleXAttribute() const { return _scaleX.get(); }
    PSDynamicAttribute* getScaleYAttribute() const { return _scaleY.get(); }
    PSDynamicAttribute* getScaleZAttribute() const { return _scaleZ.get(); }
    PSDynamicAttribute* getScaleXYZAttribute() const { return _scaleXYZ.get(); }
    bool isScaleXSet() const { return _scaleXSet; }
    bool isScaleYSet() const { return _scaleYSet; }
    bool isScaleZSet() const { return _scaleZSet; }
    bool isScaleXYZSet() const { return _scaleXYZSet; }
    // Samples at the technique's running time instead of the particle's life fraction.
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

protected:
    PSScaleAffector();

    float calculateScale(PSDynamicAttribute* attribute, const PSParticle3D* particle) const;

    std::unique_ptr<PSDynamicAttribute> _scaleX;
    std::unique_ptr<PSDynamicAttribute> _scaleY;
    std::unique_ptr<PSDynamicAttribute> _scaleZ;
    std::unique_ptr<PSDynamicAttribute> _scaleXYZ;
    bool _scaleXSet = false;
    bool _scaleYSet = false;
    bool _scaleZSet = false;
    bool _scaleXYZSet = false;
    bool _sinceStartSystem = false;
};

}  // namespace tessel

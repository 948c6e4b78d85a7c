#pragma once

#include <memory>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"
#include "tessel/particle3d/runtime/ps_dynamic_attribute.h"

namespace tessel {

// Changes each particle's speed along its heading by speed units per
// second; with stop at flip a step that would reverse any component of the
// direction is not taken.
class PSScaleVelocityAffector : public PSAffector {
public:
    static PSScaleVelocityAffector* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Takes ownership and replaces the attribute.
    void setVelocityScaleAttribute(PSDynamicAttribute* attribute) { _velocityScale.reset(attribute); }
    PSDynamicAttribute* getVelocityScaleAttribute() const { return _velocityScale.get(); }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }
    void setStopAtFlip(bool stopAtFlip) { _stopAtFlip = stopAtFlip; }
    bool isStopAtFlip() const { return _stopAtFlip; }

protected:
    PSScaleVelocityAffector();

    std::unique_ptr<PSDynamicAttribute> _velocityScale;
    bool _sinceStartSystem = false;
    bool _stopAtFlip = false;
};

}  // namespace tessel

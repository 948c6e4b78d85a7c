#pragma once

#include <map>

#include "tessel/math/vec4.h"
#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// Blends each particle's colour along a map from life fraction to colour,
// setting the colour or multiplying the particle's original colour.
class PSColorAffector : public PSAffector {
public:
    enum ColorOperation : int32_t {
        CAO_MULTIPLY = 0,
        CAO_SET = 1,
    };

    static PSColorAffector* create();

    void affectParticle(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Replaces the colour at an equal time. A NaN time is ignored: it has no
    // place in the order.
    void addColor(float time, const Vec4& color);
    const std::map<float, Vec4>& getColorMap() const { return _colorMap; }
    void clearColorMap() { _colorMap.clear(); }
    void setColorOperation(int32_t operation) { _colorOperation = operation; }
    int32_t getColorOperation() const { return _colorOperation; }

protected:
    PSColorAffector() = default;

    std::map<float, Vec4> _colorMap;
    int32_t _colorOperation = CAO_SET;
};

}  // namespace tessel

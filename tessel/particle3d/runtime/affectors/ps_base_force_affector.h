#pragma once

#include <cstdint>

#include "tessel/particle3d/runtime/affectors/ps_affector.h"

namespace tessel {

// A force vector that is either added to a particle's direction each frame
// or averaged with it.
class PSBaseForceAffector : public PSAffector {
public:
    enum ForceApplication : uint32_t {
        FA_AVERAGE = 0,
        FA_ADD = 1,
    };

    void copyAttributesTo(PSAffector* affector) override;

    void setForceVector(const Vec3& forceVector) { _forceVector = forceVector; }
    const Vec3& getForceVector() const { return _forceVector; }
    void setForceApplication(uint32_t application) { _forceApplication = application; }
    uint32_t getForceApplication() const { return _forceApplication; }

protected:
    PSBaseForceAffector() = default;

    Vec3 _forceVector;
    // This frame's contribution, written by the kinds' pre-update.
    Vec3 _scaledVector;
    uint32_t _forceApplication = FA_ADD;
};

}  // namespace tessel

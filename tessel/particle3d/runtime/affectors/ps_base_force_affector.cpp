/*
 * Copies the force vector and its application mode onto another force affector, leaving
 * _scaledVector for the target's own pre-update to write.
 */
#include "tessel/particle3d/runtime/affectors/ps_base_force_affector.h"

namespace tessel {

void PSBaseForceAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* force = static_cast<PSBaseForceAffector*>(affector);
    force->_forceVector = _forceVector;
    force->_forceApplication = _forceApplication;
}

}  // namespace tessel

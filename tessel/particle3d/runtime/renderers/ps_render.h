#pragma once

#include <string>

#include "tessel/particle3d/runtime/particle_system_3d.h"

namespace tessel {

class PSParticle3D;

// The renderer base of a scripted technique: the hooks the technique calls
// around its frame. The renderer kinds draw.
class PSRender : public Particle3DRender {
public:
    ~PSRender() override = default;

    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void updateRender(PSParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}
    // An autoreleased renderer of the same kind.
    virtual PSRender* clone() = 0;
    virtual void copyAttributesTo(PSRender* render);

    // Whether the renderer turns particles with the system itself, so the
    // technique need not.
    bool handlesSystemRotation() const { return _handlesSystemRotation; }
    const std::string& getRenderType() const { return _renderType; }
    void setRenderType(const std::string& type) { _renderType = type; }

protected:
    PSRender() = default;

    bool _handlesSystemRotation = false;
    std::string _renderType;
};

}  // namespace tessel

#pragma once

#include <string>

#include "tessel/core/ref.h"
#include "tessel/math/vec3.h"

namespace tessel {

class PSObserver;
class PSParticle3D;
class PSParticleSystem3D;

// What an observer does when its condition holds.
class PSEventHandler : public Ref {
public:
    ~PSEventHandler() override = default;

    virtual void notifyRescaled(const Vec3& scale) { _eventHandlerScale = scale; }
    // The particle is null for observers that fire without one.
    virtual void handle(PSParticleSystem3D* technique, PSParticle3D* particle, float timeElapsed) = 0;
    // Copies name, observer, scale and type name (so a copy can be copied again).
    virtual void copyAttributesTo(PSEventHandler* eventHandler);

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    PSObserver* getParentObserver() const { return _parentObserver; }
    void setParentObserver(PSObserver* observer) { _parentObserver = observer; }
    const std::string& getEventHandlerType() const { return _eventHandlerType; }
    void setEventHandlerType(const std::string& type) { _eventHandlerType = type; }
    const Vec3& getEventHandlerScale() const { return _eventHandlerScale; }

protected:
    PSEventHandler() = default;

    PSObserver* _parentObserver = nullptr;
    std::string _eventHandlerType;
    std::string _name;
    Vec3 _eventHandlerScale{1.0f, 1.0f, 1.0f};
};

}  // namespace tessel

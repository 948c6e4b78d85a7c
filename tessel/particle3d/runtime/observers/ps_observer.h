#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/ref.h"
#include "tessel/math/vec3.h"

namespace tessel {

class PSEventHandler;
class PSParticle3D;
class PSParticleSystem3D;

// Watches a technique and runs its event handlers, in order, whenever its
// condition holds: per particle, or once per frame without one.
class PSObserver : public Ref {
public:
    // Comparison codes of the kinds that compare.
    enum ComparisonOperator : int32_t { CO_LESS_THAN = 0, CO_EQUALS = 1, CO_GREATER_THAN = 2 };

    ~PSObserver() override;

    virtual bool isEnabled() const { return _enabled; }
    // The first call also fixes the state every start restores.
    virtual void setEnabled(bool enabled);
    virtual void notifyStart();
    virtual void notifyStop() {}
    virtual void notifyRescaled(const Vec3& scale);
    virtual void preUpdateObserver(float deltaTime);
    virtual void updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void postUpdateObserver(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    // The kind's condition; the particle may be null.
    virtual bool observe(PSParticle3D* particle, float timeElapsed) = 0;
    virtual void copyAttributesTo(PSObserver* observer);
    virtual void handleObserve(PSParticle3D* particle, float timeElapsed);
    virtual void handleEvent(PSParticle3D* particle, float timeElapsed);

    void setObserveInterval(float interval);
    float getObserveInterval() const { return _observeInterval; }
    void setObserveUntilEvent(bool observeUntilEvent) { _observeUntilEvent = observeUntilEvent; }
    bool isObserveUntilEvent() const { return _observeUntilEvent; }
    void setParticleTypeToObserve(uint32_t type);
    uint32_t getParticleTypeToObserve() const { return _particleTypeToObserve; }
    // Retained; a handler added twice is held twice.
    void addEventHandler(PSEventHandler* eventHandler);
    const std::vector<PSEventHandler*>& getEventHandlers() const { return _eventHandlers; }
    bool getEventHandlersExecuted() const { return _eventHandlersExecuted; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getObserverType() const { return _observerType; }
    void setObserverType(const std::string& type) { _observerType = type; }
    PSParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(PSParticleSystem3D* technique) { _particleSystem = technique; }
    const Vec3& getObserverScale() const { return _observerScale; }

protected:
    PSObserver() = default;

    PSParticleSystem3D* _particleSystem = nullptr;
    std::string _observerType;
    std::string _name;
    bool _enabled = true;
    bool _originalEnabled = true;
    bool _originalEnabledSet = false;
    bool _observe = true;
    bool _observeUntilEvent = false;
    bool _eventHandlersExecuted = false;
    Vec3 _observerScale{1.0f, 1.0f, 1.0f};
    uint32_t _particleTypeToObserve = 0;
    bool _particleTypeToObserveSet = false;
    std::vector<PSEventHandler*> _eventHandlers;
    float _observeInterval = 0.05f;
    float _observeIntervalRemainder = 0.0f;
    bool _observeIntervalSet = false;
};

}  // namespace tessel

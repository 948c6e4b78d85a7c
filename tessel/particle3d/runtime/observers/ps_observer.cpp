/*
 * Runs the shared frame cycle of every observer kind. preUpdateObserver gates the frame by the
 * observe interval. updateObserver then filters each particle by enabled state and particle type.
 * handleObserve evaluates the kind's condition, and handleEvent runs the handlers in order. The
 * _observe flag carries the interval decision from the pre-update into the per-particle calls. The
 * _eventHandlersExecuted latch, with observeUntilEvent, stops further firing until notifyStart
 * clears it. Handlers are retained when added and released on destruction.
 */
#include "tessel/particle3d/runtime/observers/ps_observer.h"

#include "tessel/particle3d/runtime/observers/ps_event_handler.h"
#include "tessel/particle3d/runtime/observers/ps_event_handler_manager.h"
#include "tessel/particle3d/runtime/ps_particle.h"
#include "tessel/particle3d/runtime/ps_particle_system_3d.h"

namespace tessel {

PSObserver::~PSObserver() {
    // Releases once for each addEventHandler call, matching its retain, so a handler added twice
    // is released twice.
    for (PSEventHandler* handler : _eventHandlers) handler->release();
}

void PSObserver::setEnabled(bool enabled) {
    _enabled = enabled;
    // Only the first call records the state that notifyStart restores. Later calls change just the
    // current state.
    if (!_originalEnabledSet) {
        _originalEnabled = enabled;
        _originalEnabledSet = true;
    }
}

void PSObserver::notifyStart() {
    // Clears the until-event latch and reopens observing, so a restarted technique can fire on its
    // first frame before any interval elapses.
    _eventHandlersExecuted = false;
    _observe = true;
    // Restoring is not a first setting: an observer nobody set yet keeps
    // that open, so a later first setting (an enable-component handler's)
    // is still what every start returns to.
    if (_originalEnabledSet) {
        setEnabled(_originalEnabled);
    } else {
        // Copies the stored original back directly, so the first-setting slot stays open.
        _enabled = _originalEnabled;
    }
}

void PSObserver::notifyRescaled(const Vec3& scale) {
    _observerScale = scale;
    for (PSEventHandler* handler : _eventHandlers) handler->notifyRescaled(scale);
}

void PSObserver::preUpdateObserver(float deltaTime) {
    // Without an interval, _observe keeps its value (true after notifyStart), so the condition is
    // checked every frame.
    if (!_enabled || !_observeIntervalSet) return;
    _observeIntervalRemainder -= deltaTime;
    // Example with interval 0.05 and frames of 0.016: the remainder goes 0 → -0.016, wraps to
    // 0.034 and observes. It then drops to 0.018 and 0.002 without observing, and at -0.014 wraps
    // and observes again.
    if (_observeIntervalRemainder < 0.0f) {
        _observeIntervalRemainder += _observeInterval;
        _observe = true;
    } else {
        _observe = false;
    }
}

void PSObserver::updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle) {
    if (!_enabled) return;
    // The first-particle hook runs before the type filter, so it also sees a first particle whose
    // type is not observed.
    if (firstParticle) firstParticleUpdate(particle, deltaTime);
    // A null particle passes the type filter.
    if (_particleTypeToObserveSet && particle && particle->particleType != _particleTypeToObserve) return;
    handleObserve(particle, deltaTime);
}

void PSObserver::handleObserve(PSParticle3D* particle, float timeElapsed) {
    // Once the latch is set under observeUntilEvent, observe() is not even called, so kinds whose
    // observe() advances state stop advancing too.
    if (_enabled && _observe && !(_observeUntilEvent && _eventHandlersExecuted) && observe(particle, timeElapsed)) {
        handleEvent(particle, timeElapsed);
    }
}

void PSObserver::handleEvent(PSParticle3D* particle, float timeElapsed) {
    // With no handlers the latch is never set, so observeUntilEvent never stops such an observer.
    if (_eventHandlers.empty()) return;
    // By index, re-reading the size: this runs per particle, so it copies nothing.
    for (std::size_t i = 0; i < _eventHandlers.size(); ++i) {
        _eventHandlers[i]->handle(_particleSystem, particle, timeElapsed);
        // A placement may have taken the expired particle's object back for a
        // new life; the handlers after it act on the particle that expired.
        if (particle && _particleSystem) particle = _particleSystem->observedParticle(particle);
    }
    // Set after all handlers have run, whether or not any of them acted.
    _eventHandlersExecuted = true;
}

void PSObserver::setObserveInterval(float interval) {
    _observeInterval = interval;
    _observeIntervalSet = true;
}

void PSObserver::setParticleTypeToObserve(uint32_t type) {
    _particleTypeToObserve = type;
    _particleTypeToObserveSet = true;
}

void PSObserver::addEventHandler(PSEventHandler* eventHandler) {
    if (!eventHandler) return;
    eventHandler->retain();
    _eventHandlers.push_back(eventHandler);
    // Parent and current scale are pushed after retaining, so a handler added after a rescale
    // matches the observer's scale.
    eventHandler->setParentObserver(this);
    eventHandler->notifyRescaled(_observerScale);
}

void PSObserver::copyAttributesTo(PSObserver* observer) {
    observer->_name = _name;
    observer->_observerType = _observerType;
    observer->_particleTypeToObserve = _particleTypeToObserve;
    observer->_particleTypeToObserveSet = _particleTypeToObserveSet;
    observer->_particleSystem = _particleSystem;
    observer->_observerScale = _observerScale;
    observer->_observeInterval = _observeInterval;
    observer->_observeIntervalRemainder = _observeIntervalRemainder;
    observer->_observeIntervalSet = _observeIntervalSet;
    observer->_observeUntilEvent = _observeUntilEvent;
    observer->_eventHandlersExecuted = _eventHandlersExecuted;
    observer->_enabled = _enabled;
    observer->_originalEnabled = _originalEnabled;
    observer->_originalEnabledSet = _originalEnabledSet;
    // Copying onto itself stops after the plain fields, so it does not duplicate its own handlers.
    if (observer == this) return;
    for (PSEventHandler* handler : _eventHandlers) {
        // Each handler is rebuilt by its type name and its attributes are copied. A kind the
        // manager cannot build is left out of the copy. Copies are appended, so handlers the
        // target already had stay ahead of them.
        PSEventHandler* copy = PSEventHandlerManager::getInstance()->createEventHandler(handler->getEventHandlerType());
        if (!copy) continue;
        handler->copyAttributesTo(copy);
        observer->addEventHandler(copy);
    }
}

}  // namespace tessel

/*
 * Routes touch, keyboard and accelerometer input to this layer's virtual handlers. Each enable
 * switch builds an event listener whose lambdas call back into the layer, and registers it on the
 * node's event dispatcher. Turning a switch off removes that listener, and repeating a switch's
 * current value does nothing. A change of touch mode or swallowing turns touches off and on again
 * so the listener is rebuilt. The default handlers pass input to an attached script engine, packed
 * into stack structs; otherwise they do nothing, except that onTouchBegan claims every touch.
 */
#include "tessel/scene/layer.h"

#include <cstdio>
#include <new>

#include "tessel/core/device_services.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_acceleration.h"
#include "tessel/core/event_listener_keyboard.h"
#include "tessel/core/event_listener_touch.h"
#include "tessel/core/script_engine.h"

namespace tessel {

namespace {

// What a script engine hears of a layer's input.
enum LayerScriptEventKind { kScriptTouchEvent = 4, kScriptTouchesEvent = 5, kScriptKeypadEvent = 6,
                            kScriptAccelerometerEvent = 7 };
enum TouchAction { kTouchBegan = 0, kTouchMoved = 1, kTouchEnded = 2, kTouchCancelled = 3 };

// Built on the stack for one delivery, so its pointers are valid only during deliverEvent; the
// event kind, single touch or touches, tells what `touches` points at.
struct LayerTouchScriptData {
    void* layer;
    int action;
    const void* touches;  // one Touch, or the vector of touches
    Event* event;
};
// The value points at the Acceleration or at the handler's own keyCode parameter, valid only for
// the call; the kind tells which.
struct LayerValueScriptData {
    void* layer;
    const void* value;  // the acceleration, or the key code
};

// Answers 0 when no script engine is attached, so onTouchBegan then declines the touch.
int deliverToScript(int kind, void* data) {
    ScriptEngineInterface* engine = ScriptEngineManager::peekScriptEngine();
    if (!engine) return 0;
    ScriptEngineEvent event{kind, data};
    return engine->deliverEvent(&event);
}

}  // namespace

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

// Nothrow new may give null, which skips init, and deleting null does nothing; a layer whose init
// fails is deleted, not autoreleased.
Layer* Layer::create() {
    auto* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Goes through the virtual setContentSize, so LayerColor's corners follow this call too.
bool Layer::init() {
    setContentSize(_director->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "<Layer | Tag = %d>", _tag);
    return buffer;
}

// ---------------------------------------------------------------------------
// Handlers

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    // Only a script type of 1 hears touches, and the engine's nonzero answer claims the touch.
    // Without it the layer claims every touch, so its later phases keep arriving.
    if (_scriptType == 1) {
        LayerTouchScriptData data{this, kTouchBegan, touch, event};
        return deliverToScript(kScriptTouchEvent, &data) != 0;
    }
    return true;
}

// Later phases reach the script only for script type 1; their results are dropped.
void Layer::onTouchMoved(Touch* touch, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchMoved, touch, event};
    deliverToScript(kScriptTouchEvent, &data);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchEnded, touch, event};
    deliverToScript(kScriptTouchEvent, &data);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchCancelled, touch, event};
    deliverToScript(kScriptTouchEvent, &data);
}

// The all-at-once handlers send the address of the vector, with kScriptTouchesEvent instead of
// kScriptTouchEvent.
void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchBegan, &touches, event};
    deliverToScript(kScriptTouchesEvent, &data);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchMoved, &touches, event};
    deliverToScript(kScriptTouchesEvent, &data);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchEnded, &touches, event};
    deliverToScript(kScriptTouchesEvent, &data);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != 1) return;
    LayerTouchScriptData data{this, kTouchCancelled, &touches, event};
    deliverToScript(kScriptTouchesEvent, &data);
}

// Unlike touches, acceleration reaches the script for any nonzero script type.
void Layer::onAcceleration(Acceleration* acceleration, Event* /*event*/) {
    if (_scriptType == 0) return;
    LayerValueScriptData data{this, acceleration};
    deliverToScript(kScriptAccelerometerEvent, &data);
}

// Key presses are never forwarded; only releases reach the script.
void Layer::onKeyPressed(int /*keyCode*/, Event* /*event*/) {}

void Layer::onKeyReleased(int keyCode, Event* /*event*/) {
    if (_scriptType == 0) return;
    LayerValueScriptData data{this, &keyCode};
    deliverToScript(kScriptKeypadEvent, &data);
}

// ---------------------------------------------------------------------------
// Switches

template <typename Listener>
void Layer::removeListener(Listener*& listener) {
    // A null listener is left alone. Without a dispatcher the pointer is still cleared, so a later
    // enable builds a fresh listener.
    if (!listener) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListener(listener);
    listener = nullptr;
}

// The flag is stored first, so with no dispatcher the layer reports touches enabled while no
// listener exists; an existing listener is kept, not doubled.
void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    if (_touchListener || !_eventDispatcher) return;

    // Only the one-by-one listener takes _swallowsTouches.
    if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(_swallowsTouches);
        // The lambdas capture a raw this; the listener leaves the dispatcher through
        // removeListener or, when the node is destroyed, through Node's destructor removing
        // listeners for this target.
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
            onTouchesCancelled(t, e);
        };
        _touchListener = listener;
    }
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

// Off must come before on: enabling returns early while a listener exists, so only after removal
// is a listener of the new mode built.
void Layer::setTouchMode(Touch::DispatchMode mode) {
    if (_touchMode == mode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// Swallowing is copied into a listener only when it is built, so an enabled layer needs the same
// rebuild as a mode change.
void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// The device is switched even without a dispatcher. The old listener is removed on every change;
// disabling stops after that removal.
void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;
    if (DeviceServices* device = DeviceServices::get()) device->setAccelerometerEnabled(enabled);

    removeListener(_accelerationListener);
    if (!enabled || !_eventDispatcher) return;
    _accelerationListener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
}

// The interval is not stored: a call made while disabled or not running is lost, not applied on a
// later enable. The double is narrowed to float.
void Layer::setAccelerometerInterval(double interval) {
    if (!_accelerometerEnabled || !_running) return;
    if (DeviceServices* device = DeviceServices::get()) device->setAccelerometerInterval(static_cast<float>(interval));
}

// Same pattern as the accelerometer, without a device switch; setKeypadEnabled lands here too.
void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) return;
    _keyboardEnabled = enabled;

    removeListener(_keyboardListener);
    if (!enabled || !_eventDispatcher) return;
    _keyboardListener = EventListenerKeyboard::create();
    _keyboardListener->onKeyPressed = [this](int keyCode, Event* event) { onKeyPressed(keyCode, event); };
    _keyboardListener->onKeyReleased = [this](int keyCode, Event* event) { onKeyReleased(keyCode, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
}

}  // namespace tessel
